/*
 * Keeps the linear barcode style in profile, archive and XML. A field table serves the profile,
 * the XML and the range checks, while the archive layout is packed by hand, since it varies with
 * both the record version and the format version. Storing and loading in Serialize must therefore
 * stay mirror images, branch by branch. ErrCorrect and Height go to the profile only; archive and
 * XML leave them as they are.
 */
#include "barcode/BcdStyleData.h"

#include "barcode/BcdSettingsRules.h"
#include "layout/files/RecordField.h"
#include "platform/Archive.h"
#include "platform/LxFormatVersion.h"

namespace {

const QString kStyleSection = QStringLiteral("Objects\\Barcode\\Barcode");
const QString kRatioNames = QStringLiteral("1:3,1:2.5,1:2");
const QString kStartStopNames = QStringLiteral("manual,A,B,C,D,a,b,c,d");

// The attributes in the order they are written; the profile values by their places.
const RecordField<CBcdStyleData> kStyleFields[] = {
    {.member = &CBcdStyleData::Protocol,
     .profile = {"Protocol", 255, 5},
     .xml = {"protocol", FieldAttr::Enum, 0, &CBcdStyleData::kProtocolNames}},
    {.member = &CBcdStyleData::Length, .profile = {"Length", 48, 6}, .xml = {"lengths", FieldAttr::Int, 0}},
    {.member = &CBcdStyleData::ZeroFill, .profile = {"ZeroFill", 0, 17}, .xml = {"zeroFill", FieldAttr::Bool, FALSE}},
    {.member = &CBcdStyleData::Width,
     .profile = {"Width", 2, 7},
     .xml = {"barWidth", FieldAttr::BarWidth, 2},
     .range = {0, 3, 2}},
    {.member = &CBcdStyleData::Ratio,
     .profile = {"Ratio", 0, 8},
     .xml = {"barRatio", FieldAttr::Enum, 0, &kRatioNames},
     .range = {0, 2, 0}},
    {.member = &CBcdStyleData::Char, .profile = {"Char", 1, 10}, .xml = {"humanReadable", FieldAttr::Bool, FALSE}},
    {.member = &CBcdStyleData::Align,
     .profile = {"Align", 1, 9},
     .xml = {"humanReadableAlignment", FieldAttr::Enum, 0, &kBcdAlignNames},
     .range = {0, 3, 1}},
    {.member = &CBcdStyleData::CheckDigit,
     .profile = {"CheckDigit", 0, 11},
     .xml = {"checkDigit", FieldAttr::Bool, TRUE}},
    {.member = &CBcdStyleData::LengthAuto,
     .profile = {"LengthAuto", 1, 12},
     .xml = {"autoLengths", FieldAttr::Bool, TRUE}},
    {.member = &CBcdStyleData::Margin, .profile = {"Margin", 1, 3}, .xml = {"margin", FieldAttr::Bool, TRUE}},
    {.member = &CBcdStyleData::SameLengthBar,
     .profile = {"SameLengthBar", 0, 15},
     .xml = {"sameLengthBar", FieldAttr::Bool, FALSE}},
    {.member = &CBcdStyleData::BearerBar, .profile = {"BearerBar", 1, 16}, .xml = {"bearerBar", FieldAttr::Bool, TRUE}},
    {.member = &CBcdStyleData::StartStop,
     .profile = {"StartStop", 0, 4},
     .xml = {"startstopCode", FieldAttr::Enum, 0, &kStartStopNames},
     .range = {0, 8, 0},
     .xmlWriteWhen = [](const CBcdStyleData& r) { return r.Protocol == 6; }},
    {.member = &CBcdStyleData::RemoveParenthesis,
     .profile = {"RemoveParenthesis", 1, 14},
     .xml = {"removeParentheses", FieldAttr::Bool, TRUE},
     .xmlWriteWhen = [](const CBcdStyleData& r) { return r.Protocol == 8; }},
    {.member = &CBcdStyleData::ExtBarcode,
     .profile = {"ExtBarcode", -1, 1},
     .xml = {"extprotocolNO", FieldAttr::Int, -1},
     .xmlWriteWhen = [](const CBcdStyleData& r) { return r.ExtBarcode >= 0; }},
    {.member = &CBcdStyleData::ErrCorrect, .profile = {"ErrCorrect", 0, 2}},
    {.member = &CBcdStyleData::Height, .profile = {"Height", 720, 13}},
};

}  // namespace

// The constructor relies on this too; there ErrCorrect and Height come from their member
// initializers.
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

void CBcdStyleData::LoadProfile()
{
    RecordFields::LoadProfile<CBcdStyleData>(*this, kStyleSection, kStyleFields);
    // This field has no row in the table, so nothing else resets it here.
    reserved = 0;
    RecordFields::KeepInRange<CBcdStyleData>(*this, kStyleFields);
}

void CBcdStyleData::SaveProfile() const
{
    RecordFields::SaveProfile<CBcdStyleData>(*this, kStyleSection, kStyleFields);
}

void CBcdStyleData::Serialize(CArchive& ar, int recordVersion)
{
    const int format = ar.GetFormatVersion();
    if (ar.IsStoring()) {
        // The low 12 bits hold the protocol and the next bit says whether an extended one is set.
        // Protocol 8 with an extension becomes 0x1008 and reads back as protocol 8 with ExtBarcode
        // 0.
        ar << DWORD((DWORD(Protocol) & 0xFFF) | (ExtBarcode >= 0 ? 0x1000u : 0u));
        ar << LONG(Length);
        // Newer records store the width in units, index 2 as 12. The oldest store the index less
        // 1, so index 3 becomes 2.
        if (recordVersion >= 1)
            ar << LONG(BarWidthUnits(Width));
        else
            ar << LONG(Width == 0 ? 1 : Width - 1);
        ar << LONG(Ratio) << LONG(Align) << LONG(Char) << LONG(CheckDigit);
        // From the Unicode format on one word carries two settings, zero fill in the upper half
        // and automatic length in the lower; both set gives 0x00010001. Older formats have no
        // place for zero fill.
        if (format >= LxFormatVersion::Unicode)
            ar << DWORD((DWORD(ZeroFill) << 16) | (DWORD(LengthAuto) & 0xFFFF));
        else
            ar << LONG(LengthAuto);
        // Before 81 the lower-case start/stop codes were stored as upper case.
        const int startStop = format >= LxFormatVersion::RecordOffset || StartStop <= 4 ? StartStop : StartStop - 4;
        // In the oldest records index 0 and index 2 both store a width of 1. The marker tells them
        // apart, 2 for index 0 and 1 for the others.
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
        // When the exception leaves, Protocol has already been replaced and ExtBarcode cleared,
        // while the remaining fields still hold their former values.
        if (extension >= 2) {
            DWORD skipped = 0;
            ar >> skipped;
            ExtBarcode = -1;
            AfxThrowArchiveException(CArchiveException::badSchema);
        }
        ExtBarcode = extension - 1;
    }
    // The values are read into locals because the width cannot be interpreted yet: in the oldest
    // records its meaning depends on the marker that follows.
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
        // In older formats the whole word is the automatic length flag, so zero fill has to be
        // cleared explicitly.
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
        // Older formats hold neither setting; clearing them keeps values of an earlier load from
        // remaining.
        SameLengthBar = 0;
        BearerBar = 0;
    }
    // Units turn back into an index, 6, 8 and 16 into 0, 1 and 3, and anything else, 12 included,
    // into 2. In the oldest records 1 with marker 1 gives index 2, and a width outside -1 to 2
    // gives -1, which the range check replaces.
    if (recordVersion >= 1) {
        Width = width == 6 ? 0 : width == 8 ? 1 : width == 16 ? 3 : 2;
        LONG margin = 0, removeParenthesis = 0;
        ar >> margin >> removeParenthesis;
        Margin = margin;
        RemoveParenthesis = removeParenthesis;
    } else {
        // The oldest records store the index less 1, and 1 with marker 2 for index 0.
        Width = width == 1 && marker == 2 ? 0 : (width >= -1 && width <= 2 ? width + 1 : -1);
        // The oldest records store neither of these, so both are switched on.
        Margin = 1;
        RemoveParenthesis = 1;
    }
    // Width, Ratio, Align and StartStop have ranges. This has to follow the width conversion,
    // which may leave -1 behind.
    RecordFields::KeepInRange<CBcdStyleData>(*this, kStyleFields);
}

// Some attributes depend on other fields when written: the start/stop code needs protocol 6, the
// parenthesis setting protocol 8, and the extended protocol a value of 0 or more.
void CBcdStyleData::XmlSerialize(LxXmlElement element, BOOL storing, int /*recordVersion*/)
{
    RecordFields::XmlAttributes<CBcdStyleData>(element, storing, *this, kStyleFields);
    if (!storing)
        RecordFields::KeepInRange<CBcdStyleData>(*this, kStyleFields);
}
