// Profile forms of the barcode settings records: fresh defaults, round trips, key order.
#include "BcdTestSupport.h"
#include "common/SettingsSandbox.h"

#include "barcode/BcdAztecData.h"
#include "barcode/BcdDataMatrixData.h"
#include "barcode/BcdGs1CompositeData.h"
#include "barcode/BcdMaxiCodeData.h"
#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdQrCodeData.h"
#include "barcode/BcdRssData.h"
#include "barcode/BcdStyleData.h"
#include "platform/LxIniFile.h"
#include "platform/LxProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <class R>
R LoadedFromProfile()
{
    // Nothing is set before loading, so every value in the result comes from the profile, from the
    // defaults LoadProfile applies, or from the constructor.
    R r;
    r.LoadProfile();
    return r;
}

// Saved, loaded into a fresh record, compared by the archive bytes of both.
template <class R>
void ExpectProfileRoundTrip(const R& original, const char* label)
{
    // The values travel through the profile into a second object, so nothing can survive merely by
    // staying in memory. A field that is not part of the archive form is not seen by this
    // comparison.
    original.SaveProfile();
    EXPECT_EQ(StoredRecord(LoadedFromProfile<R>()).toHex(' ').toStdString(),
              StoredRecord(original).toHex(' ').toStdString())
        << label;
}

std::string SavedKeys(const QString& section)
{
    // Reads the file itself, not the records, and keeps the order in which KeyNames returns the
    // keys. Extra, missing or moved keys all change the resulting string.
    return LxIniFile(LxProfile::Instance().IniFilePath()).KeyNames(section).join(u',').toStdString();
}

}  // namespace

TEST(BcdSettingsProfile, FreshDefaults)
{
    SettingsSandbox box;
    const CBcdStyleData style = LoadedFromProfile<CBcdStyleData>();
    // The record does not choose a protocol by itself: an empty profile gives 255, whereas the
    // panel tests expect 0, 4 or 783 after the panel has loaded.
    EXPECT_EQ(style.Protocol, 255);
    EXPECT_EQ(style.ExtBarcode, -1);
    EXPECT_EQ(style.Width, 2);
    EXPECT_EQ(style.CheckDigit, 0);  // the XML default is on
    EXPECT_EQ(style.BearerBar, 1);   // the factory default is off
    EXPECT_EQ(style.Height, 720);
    EXPECT_EQ(style.Length, 48);

    const CBcdAztecData aztec = LoadedFromProfile<CBcdAztecData>();
    EXPECT_EQ(aztec.Model, 0);
    // This is the default for Model 0. The checks at the end of the test get 1 once Model is 1, so
    // LoadProfile has to know Model before it can settle SymbolSize.
    EXPECT_EQ(aztec.SymbolSize, 4);
    EXPECT_EQ(aztec.SymbolSizeAutoMinimize, 1);
    EXPECT_EQ(aztec.CellSize, 4);
    EXPECT_EQ(aztec.AppendBlocksAuto, 1);
    EXPECT_EQ(aztec.SeparateKind, 17);

    EXPECT_EQ(LoadedFromProfile<CBcdPdf417Data>().Eccl, 1);
    EXPECT_EQ(LoadedFromProfile<CBcdQrCodeData>().VersionByMouse, 0);  // the XML default is on
    EXPECT_EQ(LoadedFromProfile<CBcdQrCodeData>().JointData, 16);
    EXPECT_EQ(LoadedFromProfile<CBcdDataMatrixData>().JointData, 16);
    EXPECT_EQ(LoadedFromProfile<CBcdMaxiCodeData>().Model, 2);
    EXPECT_EQ(LoadedFromProfile<CBcdMaxiCodeData>().JointData, 8);
    EXPECT_EQ(LoadedFromProfile<CBcdRssData>().Length, 10);  // a new record has 0
    EXPECT_EQ(LoadedFromProfile<CBcdGs1CompositeData>().Aspect, 3);

    // A compact (or automatic) symbol type makes 1 layer the default size.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Barcode\\AZTECCODE"), QStringLiteral("Model"), 1);
    EXPECT_EQ(LoadedFromProfile<CBcdAztecData>().SymbolSize, 1);
    // Damaged values take the defaults.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Barcode\\AZTECCODE"), QStringLiteral("SymbolSize"),
                                          5);
    // Model is still 1 from the write above, so the damaged 5 falls back to 1. It is neither held
    // to the nearest size nor replaced by the 4 that belongs to Model 0.
    EXPECT_EQ(LoadedFromProfile<CBcdAztecData>().SymbolSize, 1);
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Barcode\\RSS"), QStringLiteral("Width"), 8);
    EXPECT_EQ(LoadedFromProfile<CBcdRssData>().Width, 1);
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Barcode\\QRCODE"), QStringLiteral("Mbcs"), 1252);
    // 1252 is rejected and becomes 0, while the round trip below keeps 949: Mbcs takes only
    // certain code pages.
    EXPECT_EQ(LoadedFromProfile<CBcdQrCodeData>().Mbcs, 0);
}

TEST(BcdSettingsProfile, RoundTripsInKeyOrder)
{
    SettingsSandbox box;

    CBcdStyleData style;
    style.Protocol = 4;
    style.ExtBarcode = 2;
    style.ErrCorrect = 1;
    // Zero is a real value here and must be written out. If it were treated as absent, loading
    // would bring back the default 2; BearerBar below is the same case, with a default of 1.
    style.Width = 0;
    style.StartStop = 8;
    style.Height = 360;
    style.BearerBar = 0;
    style.ZeroFill = 1;
    style.SaveProfile();
    const CBcdStyleData styleBack = LoadedFromProfile<CBcdStyleData>();
    EXPECT_EQ(StoredRecord(styleBack).toHex(' ').toStdString(), StoredRecord(style).toHex(' ').toStdString());
    // Checked by name as well as by bytes, so these two are covered whether or not the archive
    // form holds them. 360 differs from the default height of 720.
    EXPECT_EQ(styleBack.Height, 360);
    EXPECT_EQ(styleBack.ErrCorrect, 1);

    CBcdPdf417Data pdf;
    pdf.Col = 9;
    pdf.ColAuto = 0;
    pdf.Width = 16;
    pdf.JointFlag = 1;
    pdf.JointData = 50;
    ExpectProfileRoundTrip(pdf, "PDF417");

    CBcdQrCodeData qr;
    qr.Mbcs = 949;
    qr.Model = 3;
    // The comma must come back as part of the value and not split it.
    qr.SeparateChar = QStringLiteral("a,b");
    qr.JointAuto = 1;
    qr.VersionAuto = 0;
    qr.Version = 12;
    ExpectProfileRoundTrip(qr, "QR Code");

    CBcdDataMatrixData dm;
    dm.Model = 1;
    dm.Macro = 2;
    dm.Fnc = 1;
    // Some INI readers take this character as the start of a comment; here it has to survive as
    // the value.
    dm.SeparateChar = QStringLiteral("#");
    ExpectProfileRoundTrip(dm, "Data Matrix");

    CBcdMaxiCodeData maxi;
    maxi.Model = 1;
    maxi.JointData = 3;
    ExpectProfileRoundTrip(maxi, "MaxiCode");

    CBcdRssData rss;
    rss.Model = 4;
    rss.Width = 3;
    rss.Auto01 = 0;
    ExpectProfileRoundTrip(rss, "DataBar");

    CBcdGs1CompositeData gs1;
    gs1.Model = 22;
    gs1.Aspect = 1;
    gs1.ZeroFill = 1;
    ExpectProfileRoundTrip(gs1, "Composite");

    CBcdAztecData aztec;
    aztec.Model = 1;
    aztec.SymbolSize = 3;
    aztec.SymbolSizeAutoMinimize = 0;
    // The space inside the text has to be kept by both saving and loading.
    aztec.MessageID = QStringLiteral("ID 7");
    aztec.AppendBlocks = 12;
    ExpectProfileRoundTrip(aztec, "Aztec");

    struct Row {
        const char* section;
        const char* keys;
    };
    // The lists also name keys this test never sets, such as Ratio and Align, so SaveProfile
    // writes unchanged fields too. The spellings, ExpColum among them, are what stored profiles
    // contain: renaming a key would make loading miss the values already saved under it.
    const Row rows[] = {
        {"Objects\\Barcode\\Barcode",
         "ExtBarcode,ErrCorrect,Margin,StartStop,Protocol,Length,Width,Ratio,Align,Char,CheckDigit,LengthAuto,Height,"
         "RemoveParenthesis,SameLengthBar,BearerBar,ZeroFill"},
        {"Objects\\Barcode\\PDF417",
         "Col,Row,Eccl,ColAuto,RowAuto,Truncate,Width,Aspect,JointFlag,JointData,JointSpace,JointVert"},
        {"Objects\\Barcode\\QRCODE",
         "VersionByMouse,VersionAuto,Version,Model,Level,CellSize,SeparateFlag,SeparateKind,SeparateChar,JointFlag,"
         "JointData,JointAuto,JointSpace,JointVert,Mbcs"},
        {"Objects\\Barcode\\DataMatrix",
         "Model,CellSize,SeparateFlag,SeparateKind,SeparateChar,JointFlag,JointData,JointAuto,JointSpace,Macro,Fnc,"
         "JointVert"},
        {"Objects\\Barcode\\Maxicode", "Model,JointFlag,JointData,JointSpace,JointVert"},
        {"Objects\\Barcode\\RSS", "Model,Length,Width,Align,Char,LengthAuto,Margin,ExpColum,Auto01"},
        {"Objects\\Barcode\\Gs1Composite",
         "Model,Margin,RemoveParenthesis,Auto01,Length,LengthAuto,ZeroFill,ExpColum,Width,Char,Align,Aspect"},
        {"Objects\\Barcode\\AZTECCODE",
         "Model,CellSize,EccPercent,SymbolSize,SymbolSizeAutoMinimize,SymbolSizeChangeByMouse,SeparateFlag,"
         "SeparateKind,SeparateChar,Append,AppendSpace,AppendVert,AppendBlocksAuto,AppendBlocks,MessageID"},
    };
    // This must come after all the saves above, since each section exists only once its record has
    // been saved in this sandbox.
    for (const Row& r : rows)
        EXPECT_EQ(SavedKeys(QString::fromLatin1(r.section)), r.keys) << r.section;
}
