/*
 * Lets the user change a label printer's device mode and reads the result back. The constructor
 * fills the controls from the driver's papers and resolutions and from the given mode, of which it
 * keeps a copy. Run shows the dialog, or lets the hook answer by working the same controls through
 * the Select and Set methods. DevMode then lays the controls' values over another copy of the
 * mode, so an option without a check box keeps its value. DevMode does not know how Run ended: a
 * caller that honours Cancel has to look at Run's answer first.
 */
#include "printer/LxDriverPropertiesDialog.h"

#include "printer/LxLabelDriver.h"

#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A local static is constructed at its first use, so the hook can be set or asked for even while
// other static objects are being constructed.
LxDriverPropertiesDialog::Hook& CurrentHook()
{
    static LxDriverPropertiesDialog::Hook hook;
    return hook;
}

// Option bits of the private option word and the strings that name them.
constexpr std::pair<DWORD, UINT> kOptionNames[] = {
    {0x1, 12140},   {0x2, 12142},   {0x4, 12141},   {0x40, 12130},  {0x80, 12131},
    {0x100, 12128}, {0x200, 12143}, {0x400, 12144}, {0x10000, 12147}, {0x80000, 12149},
};

}  // namespace

// With 0x40 clear in the driver's extension flags, option 0x10000 is kept in the block's
// qualityByte and not in its options word; the constructor and DevMode must agree on this.
LxDriverPropertiesDialog::LxDriverPropertiesDialog(const LxLabelDriver& driver, const LxDevMode& devMode,
                                                   DWORD options, QWidget* parent)
    : QDialog(parent), m_devMode(devMode), m_qualityInByte(!(driver.ExtFlags() & 0x40))
{
    setWindowTitle(driver.Name());
    auto* layout = new QVBoxLayout(this);

    m_tape = new QComboBox(this);
    for (const LxLabelDriver::Paper& p : driver.Papers()) {
        if (p.flags & 0x100)
            continue;
        // The sizes are held in tenths of what is shown: 620 by 1000 reads "62 × 100". The item's
        // data is the paper id, by which SelectTape finds it.
        m_tape->addItem(QStringLiteral("%1 \u00D7 %2").arg(p.width / 10.0).arg(p.length / 10.0), int(p.id));
    }
    SelectTape(devMode.dmPaperSize);
    layout->addWidget(m_tape);

    // Portrait and landscape as arrows: the driver's own texts are not ours to show.
    m_orientation = new QComboBox(this);
    m_orientation->addItem(QStringLiteral("\u2195"), int(DMORIENT_PORTRAIT));
    m_orientation->addItem(QStringLiteral("\u2194"), int(DMORIENT_LANDSCAPE));
    SetOrientation(devMode.dmOrientation);
    layout->addWidget(m_orientation);

    m_resolution = new QComboBox(this);
    for (const SIZE& r : driver.Resolutions())
        m_resolution->addItem(QStringLiteral("%1 \u00D7 %2").arg(r.cx).arg(r.cy), QSize(r.cx, r.cy));
    SelectResolution(SIZE(devMode.dmPrintQuality, devMode.dmYResolution));
    layout->addWidget(m_resolution);

    // Without a valid block no box is made, so SetOption and SetSpecialTape answer false and
    // DevMode leaves those fields alone.
    if (devMode.block.valid) {
        for (const auto& [bit, text] : kOptionNames) {
            if (!(options & bit))
                continue;
            auto* box = new QCheckBox(LxResourceStrings::LoadString(text), this);
            // With the quality in the byte, a set 0x10000 in the options word is ignored here:
            // qualityByte 0 shows the box unchecked.
            box->setChecked(bit == 0x10000 && m_qualityInByte ? devMode.block.qualityByte == 1
                                                              : (devMode.block.options & bit) != 0);
            layout->addWidget(box);
            m_options.emplace_back(bit, box);
        }
        if (driver.SupportsSpecialTape()) {
            // The dialog owns the box as its parent.
            // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
            m_specialTape = new QCheckBox(LxResourceStrings::LoadString(CnStr::SpecialTape), this);
            m_specialTape->setChecked(devMode.block.specialTape == 4);
            layout->addWidget(m_specialTape);
        }
        if (devMode.block.extensionValid && (driver.ExtFlags() & 0x20)) {
            m_printLength = new QSpinBox(this);
            // The block holds unsigned 32-bit lengths and a spin box takes int: 0xFFFFFFFF would
            // turn into -1, below the range's start, so it is cut to 0x7FFFFFFF.
            m_printLength->setRange(0, int(std::min<DWORD>(devMode.block.maxPrintLength, 0x7FFFFFFF)));
            // The range has to be set first, as the spin box limits its value to it: with a
            // maximum of 1000, a length of 1200 shows as 1000.
            m_printLength->setValue(int(std::min<DWORD>(devMode.block.printLength, 0x7FFFFFFF)));
            layout->addWidget(m_printLength);
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

LxDriverPropertiesDialog::Hook LxDriverPropertiesDialog::SetHook(Hook hook)
{
    // The moved-from hook is in no defined state until the next line assigns the new one.
    Hook previous = std::move(CurrentHook());
    CurrentHook() = std::move(hook);
    return previous;
}

int LxDriverPropertiesDialog::Run()
{
    // Whatever the hook answers other than IDOK counts as a cancel.
    if (const Hook& hook = CurrentHook())
        return hook(*this) == IDOK ? IDOK : IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// A paper that is not in the list leaves the selection as it was and answers false.
bool LxDriverPropertiesDialog::SelectTape(WORD id)
{
    const int i = m_tape->findData(int(id));
    if (i >= 0)
        m_tape->setCurrentIndex(i);
    return i >= 0;
}

bool LxDriverPropertiesDialog::SelectResolution(SIZE r)
{
    const int i = m_resolution->findData(QSize(r.cx, r.cy));
    if (i >= 0)
        m_resolution->setCurrentIndex(i);
    return i >= 0;
}

void LxDriverPropertiesDialog::SetOrientation(int16_t orientation)
{
    // An orientation that is neither of the two selects index 1, landscape, so DevMode has an item
    // to read.
    const int i = m_orientation->findData(int(orientation));
    m_orientation->setCurrentIndex(i >= 0 ? i : 1);
}

// False when the printer does not offer the bit, as then it has no box.
bool LxDriverPropertiesDialog::SetOption(DWORD bit, bool on)
{
    for (auto& [b, box] : m_options) {
        if (b == bit) {
            box->setChecked(on);
            return true;
        }
    }
    return false;
}

bool LxDriverPropertiesDialog::SetSpecialTape(bool on)
{
    if (!m_specialTape)
        return false;
    m_specialTape->setChecked(on);
    return true;
}

LxDevMode LxDriverPropertiesDialog::DevMode() const
{
    LxDevMode dm = m_devMode;
    if (m_tape->currentIndex() >= 0) {
        const WORD id = WORD(m_tape->currentData().toInt());
        // Only a changed paper drops the width flag, so a mode with a width of its own keeps it
        // when the tape was left alone.
        if (id != dm.dmPaperSize) {
            // A paper chosen here brings its own size.
            dm.dmPaperSize = id;
            dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~DWORD(DM_PAPERWIDTH);
        }
    }
    // The dialog's choices are the public fields; the block follows them.
    dm.block.requestFlags &= ~WORD(LxRequest::Paper | LxRequest::Length | LxRequest::LabelsAcross);
    dm.dmOrientation = int16_t(m_orientation->currentData().toInt());
    dm.dmFields |= DM_ORIENTATION;
    if (m_resolution->currentIndex() >= 0) {
        const QSize r = m_resolution->currentData().toSize();
        dm.dmPrintQuality = int16_t(r.width());
        dm.dmYResolution = int16_t(r.height());
        dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
    for (const auto& [bit, box] : m_options) {
        if (bit == 0x10000 && m_qualityInByte) {
            dm.block.qualityByte = box->isChecked() ? 1 : 0;
            continue;
        }
        // Bit by bit, so that the bits without a box stay as the mode had them.
        dm.block.options = box->isChecked() ? (dm.block.options | bit) : (dm.block.options & ~bit);
    }
    if (m_specialTape)
        dm.block.specialTape = m_specialTape->isChecked() ? 4 : 0;
    if (m_printLength)
        dm.block.printLength = DWORD(m_printLength->value());
    return dm;
}
