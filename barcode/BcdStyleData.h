// The linear style of a barcode: protocol, lengths, bar width and ratio, human-readable text,
// check digit, quiet zones and the other settings of the linear protocols. Every barcode object
// embeds one, and the barcode defaults keep the default one.
#pragma once

#include "layout/files/RecordField.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

class CArchive;

class CBcdStyleData {
public:
    static inline const QString kProtocolNames = QStringLiteral(
        "CODE39,ITF25,UPCA,UPCE,EAN13,EAN8,CODABAR,CODE128,EAN128,POSTNET,LASERBARCODE,ISBN2,ISBN5,NEWPOST=269,"
        "PDF417=782,QRCODE=783,DATAMATRIX=784,MICROQRCODE=785,RSS=18,MAXICODE=787,GS1COMPOSITE=788,AZTECCODE=789");

    CBcdStyleData() { SetDefaults(); }

    // The factory defaults; error correction and height keep their values.
    void SetDefaults();
    void LoadProfile();
    void SaveProfile() const;
    // Raises the archive exception badSchema (after one more word) for a first word whose
    // extension flag is 2 or more.
    void Serialize(CArchive& ar, int recordVersion);
    // `element` is the barcode's style element itself. The object always passes version 2; the
    // attributes are the same for every version.
    void XmlSerialize(LxXmlElement element, BOOL storing, int recordVersion);

    // The narrow bar width in 1/720 inch: 6, 8, 12 or 16 for the index 0 to 3.
    static int BarWidthUnits(int index) { return RecordFields::BarWidthUnits(index); }

    // The fields bear the names of their profile values.
    int ExtBarcode = -1;  // extended protocol, -1 none
    int ErrCorrect = 0;   // a typed check character is not compared
    int Margin = 1;
    int StartStop = 0;  // Codabar: 0 manual, 1-4 A-D, 5-8 a-d
    int Protocol = 0;
    int Length = 48;
    int Width = 2;  // index of 0.6, 0.8, 1.2, 1.6 points
    int Ratio = 0;  // 1:3, 1:2.5, 1:2
    int Align = 1;  // centre, left, right, justified
    int Char = 1;
    int CheckDigit = 0;
    int LengthAuto = 1;
    int Height = 720;
    int reserved = 0;
    int RemoveParenthesis = 1;
    int SameLengthBar = 0;
    int BearerBar = 0;
    int ZeroFill = 0;
};
