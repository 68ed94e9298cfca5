#include "barcode/BcdStyleData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxFormatVersion.h"

namespace {

const QString kStyleSection = QStringLiteral("Objects\\Barcode\\Barcode");
const QString kRatioNames = QStringLiteral("1:3,1:2.5,1:2");
const QString kStartStopNames = QStringLiteral("manual,A,B,C,D,a,b,c,d");

// The profile values in the order they are read and written.
const BcdProfileEntry<CBcdStyleData> kStyleProfile[] = {
    {"ExtBarcode", &CBcdStyleData::ExtBarcode, nullptr, -1},
    {"ErrCorrect", &CBcdStyleData::ErrCorrect, nullptr, 0},
    {"Margin", &CBcdStyleData::Margin, nullptr, 1},
    {"StartStop", &CBcdStyleData::StartStop, nullptr, 0},
    {"Protocol", &CBcdStyleData::Protocol, nullptr, 255},
    {"Length", &CBcdStyleData::Length, nullptr, 48},
    {"Width", &CBcdStyleData::Width, nullptr, 2},
    {"Ratio", &CBcdStyleData::Ratio, nullptr, 0},
    {"Align", &CBcdStyleData::Align, nullptr, 1},
    {"Char", &CBcdStyleData::Char, nullptr, 1},
    {"CheckDigit", &CBcdStyleData::CheckDigit, nullptr, 0},
    {"LengthAuto", &CBcdStyleData::LengthAuto, nullptr, 1},
    {"Height", &CBcdStyleData::Height, nullptr, 720},
    {"RemoveParenthesis", &CBcdStyleData::RemoveParenthesis, nullptr, 1},
    {"SameLengthBar", &CBcdStyleData::SameLengthBar, nullptr, 0},
    {"BearerBar", &CBcdStyleData::BearerBar, nullptr, 1},
    {"ZeroFill", &CBcdStyleData::ZeroFill, nullptr, 0},
};

}  // namespace

void CBcdStyleData::SetDefaults()
{
    ExtBarcode = -1;
    Margin = 1;
    StartStop = 0;
    Protocol = 0;
    Length = 48;
    Width = 2;
    Ratio = 0;
    Align = 1;
    Char = 1;
    CheckDigit = 0;
    LengthAuto = 1;
    reserved = 0;
    RemoveParenthesis = 1;
    SameLengthBar = 0;
    BearerBar = 0;
    ZeroFill = 0;
}

void CBcdStyleData::KeepInRange()
{
    Width = BcdValueOrDefault(Width, 0, 3, 2);
    Ratio = BcdValueOrDefault(Ratio, 0, 2, 0);
    Align = BcdValueOrDefault(Align, 0, 3, 1);
    StartStop = BcdValueOrDefault(StartStop, 0, 8, 0);
}

void CBcdStyleData::LoadProfile()
{
    LoadBcdProfile<CBcdStyleData>(*this, kStyleSection, kStyleProfile);
    reserved = 0;
    KeepInRange();
}

void CBcdStyleData::SaveProfile() const
{
    SaveBcdProfile<CBcdStyleData>(*this, kStyleSection, kStyleProfile);
}

void CBcdStyleData::Serialize(CArchive& ar, int recordVersion)
{
    const int format = ar.GetFormatVersion();
    if (ar.IsStoring()) {
        ar << DWORD((DWORD(Protocol) & 0xFFF) | (ExtBarcode >= 0 ? 0x1000u : 0u));
        ar << LONG(Length);
        if (recordVersion >= 1)
            ar << LONG(BarWidthUnits(Width));
        else
            ar << LONG(Width == 0 ? 1 : Width - 1);
        ar << LONG(Ratio) << LONG(Align) << LONG(Char) << LONG(CheckDigit);
        if (format >= LxFormatVersion::Unicode)
            ar << DWORD((DWORD(ZeroFill) << 16) | (DWORD(LengthAuto) & 0xFFFF));
        else
            ar << LONG(LengthAuto);
        // Before 81 the lower-case start/stop codes were stored as upper case.
        const int startStop = format >= LxFormatVersion::RecordOffset || StartStop <= 4 ? StartStop : StartStop - 4;
        const DWORD marker = recordVersion >= 1 ? 0 : (Width == 0 ? 2 : 1);
        ar << DWORD((DWORD(startStop) << 16) | marker);
        if (format >= LxFormatVersion::Unicode)
            ar << LONG(SameLengthBar) << LONG(BearerBar);
        if (recordVersion >= 1)
            ar << LONG(Margin) << LONG(RemoveParenthesis);
        return;
    }

    DWORD first = 0;
    ar >> first;
    Protocol = int(first & 0xFFF);
    if (recordVersion >= 1) {
        const int extension = int((first >> 12) & 0xF);
        if (extension >= 2) {
            DWORD skipped = 0;
            ar >> skipped;
            ExtBarcode = -1;
            AfxThrowArchiveException(CArchiveException::badSchema);
        }
        ExtBarcode = extension - 1;
    }
    LONG length = 0, width = 0, ratio = 0, align = 0, chars = 0, checkDigit = 0;
    ar >> length >> width >> ratio >> align >> chars >> checkDigit;
    Length = length;
    Ratio = ratio;
    Align = align;
    Char = chars;
    CheckDigit = checkDigit;
    DWORD lengthWord = 0, startStopWord = 0;
    ar >> lengthWord >> startStopWord;
    if (format >= LxFormatVersion::Unicode) {
        ZeroFill = int(lengthWord >> 16);
        LengthAuto = int(lengthWord & 0xFFFF);
    } else {
        ZeroFill = 0;
        LengthAuto = int(lengthWord);
    }
    StartStop = int(startStopWord >> 16);
    const DWORD marker = startStopWord & 0xFFFF;
    if (format >= LxFormatVersion::Unicode) {
        LONG same = 0, bearer = 0;
        ar >> same >> bearer;
        SameLengthBar = same;
        BearerBar = bearer;
    } else {
        SameLengthBar = 0;
        BearerBar = 0;
    }
    if (recordVersion >= 1) {
        Width = width == 6 ? 0 : width == 8 ? 1 : width == 16 ? 3 : 2;
        LONG margin = 0, removeParenthesis = 0;
        ar >> margin >> removeParenthesis;
        Margin = margin;
        RemoveParenthesis = removeParenthesis;
    } else {
        // The oldest records store the index less 1, and 1 with marker 2 for index 0.
        Width = width == 1 && marker == 2 ? 0 : (width >= -1 && width <= 2 ? width + 1 : -1);
        Margin = 1;
        RemoveParenthesis = 1;
    }
    KeepInRange();
}

void CBcdStyleData::XmlSerialize(LxXmlElement element, BOOL storing, int /*recordVersion*/)
{
    if (storing) {
        SetEnumAttribute(QStringLiteral("protocol"), Protocol, element, kProtocolNames);
        SetIntAttribute(QStringLiteral("lengths"), Length, element);
        SetBoolAttribute(QStringLiteral("zeroFill"), ZeroFill, element);
        SetStringAttribute(QStringLiteral("barWidth"), FormatLength(BarWidthUnits(Width)), element);
        SetEnumAttribute(QStringLiteral("barRatio"), Ratio, element, kRatioNames);
        SetBoolAttribute(QStringLiteral("humanReadable"), Char, element);
        SetEnumAttribute(QStringLiteral("humanReadableAlignment"), Align, element, kBcdAlignNames);
        SetBoolAttribute(QStringLiteral("checkDigit"), CheckDigit, element);
        SetBoolAttribute(QStringLiteral("autoLengths"), LengthAuto, element);
        SetBoolAttribute(QStringLiteral("margin"), Margin, element);
        SetBoolAttribute(QStringLiteral("sameLengthBar"), SameLengthBar, element);
        SetBoolAttribute(QStringLiteral("bearerBar"), BearerBar, element);
        if (Protocol == 6)
            SetEnumAttribute(QStringLiteral("startstopCode"), StartStop, element, kStartStopNames);
        if (Protocol == 8)
            SetBoolAttribute(QStringLiteral("removeParentheses"), RemoveParenthesis, element);
        if (ExtBarcode >= 0)
            SetIntAttribute(QStringLiteral("extprotocolNO"), ExtBarcode, element);
        return;
    }

    Protocol = GetEnumAttribute(QStringLiteral("protocol"), element, kProtocolNames, 0);
    Length = GetIntAttribute(QStringLiteral("lengths"), element, 0);
    ZeroFill = GetBoolAttribute(QStringLiteral("zeroFill"), element, FALSE);
    const int units = ParseLength(GetStringAttribute(QStringLiteral("barWidth"), element, QStringLiteral("0.8pt")));
    Width = BcdBarWidthIndex(units, 2);
    Ratio = GetEnumAttribute(QStringLiteral("barRatio"), element, kRatioNames, 0);
    Char = GetBoolAttribute(QStringLiteral("humanReadable"), element, FALSE);
    Align = GetEnumAttribute(QStringLiteral("humanReadableAlignment"), element, kBcdAlignNames, 0);
    CheckDigit = GetBoolAttribute(QStringLiteral("checkDigit"), element, TRUE);
    LengthAuto = GetBoolAttribute(QStringLiteral("autoLengths"), element, TRUE);
    Margin = GetBoolAttribute(QStringLiteral("margin"), element, TRUE);
    SameLengthBar = GetBoolAttribute(QStringLiteral("sameLengthBar"), element, FALSE);
    BearerBar = GetBoolAttribute(QStringLiteral("bearerBar"), element, TRUE);
    StartStop = GetEnumAttribute(QStringLiteral("startstopCode"), element, kStartStopNames, 0);
    RemoveParenthesis = GetBoolAttribute(QStringLiteral("removeParentheses"), element, TRUE);
    ExtBarcode = GetIntAttribute(QStringLiteral("extprotocolNO"), element, -1);
    KeepInRange();
}
