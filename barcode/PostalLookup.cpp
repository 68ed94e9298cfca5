/*
 * Finds the postal code of a Japanese address in a dictionary and tells how much of the address
 * the code covers. RawSearch hands a key to the dictionary through the shared block, and the other
 * methods then read the levels and candidates of the most recent search, so the order of searches
 * matters. FindPostalCode shortens the address from its end until ResolveLevel accepts a search,
 * then picks among the candidates by their names and notes. ResolveAddress joins the code with the
 * normalized rest of the address. Apart from FindPostalCode's fallback, results need a dictionary
 * opened first.
 */
#include "barcode/PostalLookup.h"

#include "barcode/PostalText.h"
#include "layout/DataFolders.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr UINT kIdsPostalDictionaryFile = 9519;
// Failure messages of a search. The resource library holds none of them, so they load empty
// and are never shown; the search's own status decides its success.
constexpr UINT kIdsPostalNoLibrary = 9527;
constexpr UINT kIdsPostalNotFound = 9528;
constexpr UINT kIdsPostalTooGeneral = 9529;
constexpr UINT kIdsPostalFailed = 9530;

// The special cases of choosing among a level's candidates, with the texts they look for in
// a candidate's name and in the address.
enum class PostalCase { NumberAfterMunicipality, PowerPlantPremises, ExceptBuildings, OtherNumbers, LandSection };
struct PostalCaseRow {
    PostalCase which;
    QStringView candidate;
    QStringView address;
};
// The rows must stay in the order of PostalCase, because Special uses the enumerator as the index.
constexpr std::array<PostalCaseRow, 5> kPostalCases = {{
    {PostalCase::NumberAfterMunicipality, {}, u"番地"},
    {PostalCase::PowerPlantPremises, u"（東京電力福島第二原子力発電所構内）", u"東京電力福島第二原子力"},
    {PostalCase::ExceptBuildings, u"（次のビルを除く）", {}},
    {PostalCase::OtherNumbers, u"（その他）", {}},
    {PostalCase::LandSection, {}, u"地割"},
}};

constexpr const PostalCaseRow& Special(PostalCase which)
{
    return kPostalCases[size_t(which)];
}

// The markers before whose numbers the town part of an address ends, in the order they cut.
constexpr std::array<QStringView, 9> kConsumedMarkers = {u"地割", u"丁目", u"丁", u"番地", u"番",
                                                         u"号",   u"線",   u"の", u"ノ"};

bool IsRangeChar(QChar ch)
{
    // RangeNumber and HasDigit rely on this set: whatever is not one of the two hyphens must be an
    // ASCII or full-width digit.
    return (ch >= u'0' && ch <= u'9') || (ch >= u'０' && ch <= u'９') || ch == u'-' || ch == u'－';
}

// A number of a range: major and minor part, as "12-3" is 12 and 3.
std::pair<int, int> RangeNumber(QStringView run)
{
    int parts[2] = {0, 0};
    int part = 0;
    for (const QChar ch : run) {
        if (ch == u'-' || ch == u'－') {
            // Parts after the second are dropped, so "12-3-4" gives 12 and 3.
            if (++part > 1)
                break;
            continue;
        }
        const int digit = ch >= u'０' ? ch.unicode() - u'０' : ch.unicode() - u'0';
        // The cap keeps a long run of digits from overflowing int: the largest value before it is
        // 10,000,009.
        parts[part] = std::min(parts[part] * 10 + digit, 1000000);
    }
    return {parts[0], parts[1]};
}

bool HasDigit(QStringView run)
{
    for (const QChar ch : run) {
        if (ch != u'-' && ch != u'－')
            return true;
    }
    return false;
}

// Whether the number of the address before the marker (at its end when the marker is empty)
// lies in the range of the note's first and second numbers.
bool AddressNumberInRange(const QString& address, QStringView marker, const QString& note)
{
    const qsizetype end = marker.isEmpty() ? address.size() : address.indexOf(marker);
    if (end < 0)
        return false;
    // Walks back from the marker over digits and hyphens: in "本町12-3番地" with the marker 番地 this
    // leaves "12-3".
    qsizetype start = end;
    while (start > 0 && IsRangeChar(address[start - 1]))
        --start;
    const QStringView own = QStringView(address).sliced(start, end - start);
    if (!HasDigit(own))
        return false;
    // Collects at most two numbers from the note. With a single one, front and back are the same,
    // so the address number must equal it.
    std::vector<QStringView> numbers;
    for (qsizetype i = 0; i < note.size() && numbers.size() < 2;) {
        qsizetype j = i;
        while (j < note.size() && IsRangeChar(note[j]))
            ++j;
        if (j > i && HasDigit(QStringView(note).sliced(i, j - i)))
            numbers.push_back(QStringView(note).sliced(i, j - i));
        i = j > i ? j : i + 1;
    }
    if (numbers.empty())
        return false;
    const std::pair<int, int> from = RangeNumber(numbers.front());
    const std::pair<int, int> to = RangeNumber(numbers.back());
    const std::pair<int, int> number = RangeNumber(own);
    // Pairs compare by major part first, then minor: 12-3 lies between 12-1 and 12-5, since (12,1)
    // <= (12,3) <= (12,5).
    return from <= number && number <= to;
}

// The name without its first and its last double-byte character.
QString WithoutOuterDoubleBytes(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsDoubleByteChar(name[i])) {
            name.remove(i, 1);
            break;
        }
    }
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsDoubleByteChar(name[i])) {
            name.remove(i, 1);
            break;
        }
    }
    return name;
}

void ChopLastCharacter(QString& text)
{
    // A surrogate pair goes as a whole, so that no half character is left at the end.
    text.chop(text.size() >= 2 && text.back().isLowSurrogate() && text[text.size() - 2].isHighSurrogate() ? 2 : 1);
}

}  // namespace

CPostalLookup::~CPostalLookup()
{
    Close();
}

QString CPostalLookup::DefaultDictionaryPath()
{
    return GetProgramFolderFile(LxResourceStrings::LoadString(kIdsPostalDictionaryFile));
}

bool CPostalLookup::Open()
{
    return Open(DefaultDictionaryPath());
}

bool CPostalLookup::Open(const QString& path)
{
    // An open dictionary is kept even when the path differs; Close must come first to change it.
    if (m_block)
        return true;
    auto block = std::make_unique<_ZIPDBDATA>();
    block->path = path;
    ZipDB_Open(block.get());
    if (block->openStatus != 0)
        return false;
    // The block is stored only after a successful open, so for the other methods a non-null
    // m_block means an open dictionary.
    m_block = std::move(block);
    return true;
}

void CPostalLookup::Close()
{
    if (!m_block)
        return;
    ZipDB_Close(m_block.get());
    m_block.reset();
}

// Needs an open dictionary: m_block is used unchecked. A key of kind 3 or 7 is searched as a
// postal code, all else as an address, and just one of the two key fields is filled.
int16_t CPostalLookup::RawSearch(const QString& key)
{
    _ZIPDBDATA& block = *m_block;
    // Search sets options[1] to 2 after a hit, so the options are set again before each search.
    block.options[0] = block.options[1] = block.options[2] = 1;
    block.keyKind = 2;
    block.codeKey.clear();
    block.addressKey.clear();
    const int kind = PostalCodeKind(key);
    if (!key.isEmpty() && kind == 3)
        block.keyKind = 1;
    if (kind == 3 || kind == 7)
        block.codeKey = key.left(9);
    else
        block.addressKey = key.left(99);
    ZipDB_Search(&block);
    return block.status;
}

bool CPostalLookup::Search(const QString& key, bool showMessage)
{
    UINT message = 0;
    if (!m_block) {
        message = kIdsPostalNoLibrary;
    } else {
        const int16_t status = RawSearch(key);
        if (status == kZipDbNothingFound) {
            // A text key that found nothing gets a second chance by the Kyoto rule. That rule runs
            // its own searches on the same block and, when it succeeds, leaves its hit there.
            if (PostalCodeKind(key) != 0 || !MatchKyotoAddress(key)) {
                message = kIdsPostalNotFound;
                // What the rule's own searches left is no result of this key.
                m_block->status = kZipDbNothingFound;
                for (_ZIPDBLEVEL& level : m_block->levels)
                    level = _ZIPDBLEVEL{};
            }
        } else if (status == kZipDbTooGeneral) {
            message = kIdsPostalTooGeneral;
        } else if (status != kZipDbFound) {
            message = kIdsPostalFailed;
        }
    }
    // The block's status is read here, not the first search's, because the Kyoto rule may have
    // turned a miss into a hit.
    const bool found = m_block && m_block->status == kZipDbFound;
    if (found)
        m_block->options[1] = 2;
    if (message != 0 && showMessage) {
        const QString text = LxResourceStrings::LoadString(message);
        if (!text.isEmpty())
            LxMessageBox::Show(text, MB_ICONEXCLAMATION);
    }
    return found;
}

bool CPostalLookup::SearchSelected(const QString& work, int candidate)
{
    // RawSearch does not touch the levels, so this choice among the third level's candidates is
    // still in place when the dictionary searches.
    m_block->levels[2].selected = int16_t(candidate);
    return RawSearch(work) == kZipDbFound;
}

// Handles Kyoto addresses that put street directions before the town. The text after the ward is
// cut at each possible place, and the part before the cut is moved behind the rest: "ABC" is
// searched as "BCA", then "CAB", then "ABC", each only if the moved part is found by itself. On
// success the block holds the matching search.
bool CPostalLookup::MatchKyotoAddress(const QString& key)
{
    if (!m_block)
        return false;
    if (std::none_of(kKyotoDirectionWords.begin(), kKyotoDirectionWords.end(),
                     [&](QStringView word) { return key.contains(word); }))
        return false;
    QString rest = key;
    const qsizetype prefecture = rest.indexOf(u"京都府");
    // The prefecture may be absent or lead the key; further in, it makes the rule not apply.
    if (prefecture > 0)
        return false;
    if (prefecture == 0)
        rest.remove(0, 3);
    if (!rest.startsWith(u"京都市"))
        return false;
    const qsizetype ward = rest.indexOf(u'区', 3);
    if (ward < 0)
        return false;
    const QString municipality = rest.left(ward + 1);
    const QString after = rest.mid(ward + 1);
    for (qsizetype length = 1; length <= after.size(); ++length) {
        // A cut between the halves of a surrogate pair is passed over.
        if (after[length - 1].isHighSurrogate() && length < after.size())
            continue;
        const QString street = after.left(length);
        if (RawSearch(street) != kZipDbFound)
            continue;
        if (RawSearch(after.mid(length) + street) != kZipDbFound)
            continue;
        bool single = true;
        for (const _ZIPDBLEVEL& level : m_block->levels)
            single = single && level.count == 1;
        // The second search must be the last one before this test, as the candidates are read from
        // its result. One candidate per level and the same municipality are required, so that a
        // namesake in another ward is not taken.
        if (single && Candidate(3, 0).flag == 1 && Candidate(1, 0).name == municipality)
            return true;
    }
    return false;
}

// Gives the level at which the address is resolved, 2 or 3, or -1 to make the caller try a shorter
// text. `work` must be the leading part of `address` that was just searched. Its own searches may
// replace the block's contents, so the caller reads the candidates of whichever search ran last.
int CPostalLookup::ResolveLevel(const QString& address, const QString& work)
{
    // Counts the leading levels that have exactly one candidate; with fewer than two, the text is
    // still too ambiguous and the result is -1.
    int single = 0;
    while (single < 3 && Level(single).count == 1)
        ++single;
    if (single == 2) {
        const int count = Level(2).count;
        if (count > 0 && Candidate(2, 0).kind == 1)
            return 2;
        if (count == 2) {
            // With two candidates each is selected in turn to see what lies below it. Several
            // entries below settle it at once, while a single one counts only if the address
            // contains its name.
            for (int i = 0; i < 2; ++i) {
                if (!SearchSelected(work, i))
                    continue;
                if (Level(3).count >= 2)
                    return 3;
                if (Level(3).count == 1) {
                    QString name = Candidate(3, 0).name;
                    if (name.contains(u'（'))
                        name = WithoutOuterDoubleBytes(name);
                    if (address.contains(name))
                        return 3;
                    if (i == 1) {
                        // The block now holds the second candidate's search, so the first is
                        // selected again before level 2 is reported.
                        SearchSelected(work, 0);
                        return 2;
                    }
                }
            }
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            if (SearchSelected(work, i) && Level(3).count > 0)
                return 3;
        }
        return -1;
    }
    if (single == 3) {
        if (Level(3).count == 0)
            return 2;
        const QString& name = Candidate(3, 0).name;
        if (name.startsWith(u'（'))
            return 3;
        // Compares the name with what the address has beyond `work`. With nothing left the test
        // holds too, since every name starts with an empty string.
        if (Level(3).count == 1 && name.startsWith(QStringView(address).sliced(work.size())))
            return 3;
    }
    return -1;
}

// Picks the index of the fourth-level candidate that suits the address; 0 is the fallback when no
// note or building decides.
int CPostalLookup::FourthLevelChoice(const QString& address) const
{
    const int count = Level(3).count;
    if (count == 0)
        return 0;
    // When the list opens with the entry that excludes the buildings after it, a building named in
    // the address wins, and otherwise that first entry stands for the town.
    if (Candidate(3, 0).name == Special(PostalCase::ExceptBuildings).candidate) {
        for (int i = 1; i < count; ++i) {
            const QString& name = Candidate(3, i).name;
            const qsizetype paren = name.indexOf(u'（');
            const QString building = paren < 0 ? name : name.left(paren);
            // The empty check is needed because a name starting with its parenthesis leaves no
            // building text, and contains is true for an empty string.
            if (!building.isEmpty() && address.contains(building))
                return i;
        }
        return 0;
    }
    if (address.contains(Special(PostalCase::LandSection).address))
        return 0;
    int chosen = 0;
    // Covers the leading run of candidates that are notes in parentheses. The entry for other
    // numbers is only remembered, so that a note which matches, even a later one, takes
    // precedence.
    for (int i = 0; i < count && Candidate(3, i).name.startsWith(u'（'); ++i) {
        const QString& name = Candidate(3, i).name;
        if (name == Special(PostalCase::OtherNumbers).candidate)
            chosen = i;
        else if (MatchTownNote(address, name))
            return i;
    }
    return chosen;
}

bool CPostalLookup::FindPostalCode(const QString& address, QString& code, int& consumed)
{
    // Without a dictionary the code can still come from the text, if the address itself begins
    // with one.
    if (!m_block) {
        int length = 0;
        code = LeadingPostalCode(address, &length);
        consumed = length;
        return !code.isEmpty();
    }
    QString work = address;
    int resolved = -1;
    // The longest text is tried first, so the most specific match wins; each failure drops one
    // character from the end.
    while (!work.isEmpty()) {
        if (Search(work, false)) {
            resolved = ResolveLevel(address, work);
            if (resolved >= 0)
                break;
        }
        ChopLastCharacter(work);
    }
    if (resolved < 0)
        return false;

    // The names of the levels leave the resolved text one by one; where one does not, the
    // candidates decide which of them is meant.
    const QStringView beyond = QStringView(address).sliced(work.size());
    QString copy = work;
    int chosen = 0;
    bool keepWhole = false;
    for (int level = 0; level <= resolved && Level(level).count > 0; ++level) {
        const QString& name = Candidate(level, 0).name;
        if (!name.isEmpty() && copy.startsWith(name)) {
            copy.remove(0, name.size());
            continue;
        }
        // The first level's name may be left out of the address, so its absence decides nothing.
        if (level == 0)
            continue;
        if (level == 2 && resolved == 3) {
            // The text goes straight to the fourth level's name without the third's. It is then
            // consumed as a whole, without the cuts at numbers below.
            keepWhole = Level(3).count > 0 && copy.startsWith(Candidate(3, 0).name);
        } else if (level == 2 && resolved == 2) {
            if (Candidate(2, 0).kind == 1 && Level(2).count > 1) {
                const _ZIPDBCANDIDATE& second = Candidate(2, 1);
                const PostalCaseRow& numbered = Special(PostalCase::NumberAfterMunicipality);
                const PostalCaseRow& plant = Special(PostalCase::PowerPlantPremises);
                if (second.kind == 2 && beyond.contains(numbered.address))
                    chosen = 1;
                else if (second.name == plant.candidate && address.contains(plant.address))
                    chosen = 1;
            }
        } else if (level == 1 || level == 3) {
            chosen = FourthLevelChoice(address);
        }
        // The first name below the top level that does not fit ends the walk, whether or not it
        // changed the choice.
        break;
    }
    // FourthLevelChoice gives an index into level 3, but the code is taken from the resolved
    // level, which may be level 2 with fewer candidates.
    if (chosen >= Level(resolved).count)
        chosen = 0;
    code = Candidate(resolved, chosen).code;

    if (keepWhole) {
        consumed = int(work.size());
        return true;
    }
    // House and block numbers that were part of the resolved text are given back, so that they
    // count as the rest of the address: of "本町3丁目" just "本町" is consumed. The last cut, at the end
    // of the text, is for a number without a marker.
    QString text = work;
    for (const QStringView marker : kConsumedMarkers) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0)
            text = CutBeforeNumber(text, at);
    }
    text = CutBeforeNumber(text, text.size());
    consumed = int(text.size());
    return true;
}

bool CPostalLookup::ResolveAddress(const QString& address, QString& cachedCode, int& consumed, QString& data)
{
    // `consumed` is written only together with a new code. A caller that passes a cached code must
    // therefore pass the length found with it, for the same address; on failure neither changes.
    if (cachedCode.isEmpty()) {
        QString code;
        int length = 0;
        if (!FindPostalCode(address, code, length))
            return false;
        cachedCode = code;
        consumed = length;
    }
    QString code = cachedCode;
    // Works on a copy, so "123-4567" becomes "1234567" in the data while the cached code keeps its
    // hyphen.
    if (code.size() > 3 && code[3] == u'-')
        code.remove(3, 1);
    data = code + NormalizeAddressNumber(address.mid(consumed));
    return true;
}

// Tells whether a candidate's note fits the address, from the general to the literal: a bare unit
// word, a range of numbers with a unit, a range without one, and last the note's own text.
bool CPostalLookup::MatchTownNote(const QString& address, const QString& note)
{
    static constexpr std::array<std::pair<QStringView, QStringView>, 3> kWholeNotes = {{
        {u"（丁目）", u"丁目"},
        {u"（番地）", u"番地"},
        {u"（大字）", u"大字"},
    }};
    // A note that holds just the unit word takes an address with that word, whatever its number.
    for (const auto& [noteText, addressText] : kWholeNotes) {
        if (note.contains(noteText) && address.contains(addressText))
            return true;
    }
    if (note.contains(u"番地）") && AddressNumberInRange(address, u"番地", note))
        return true;
    if (note.contains(u"号）") && AddressNumberInRange(address, u"号", note))
        return true;
    // A note of bare numbers: its last character before the closing parenthesis.
    QStringView body = note;
    if (body.endsWith(u'）'))
        body.chop(1);
    // With no unit to look for, the number at the very end of the address is compared.
    if (!body.isEmpty() && IsRangeChar(body.back()) && AddressNumberInRange(address, {}, note))
        return true;
    QStringView inner = note;
    if (inner.startsWith(u'（') && inner.endsWith(u'）') && inner.size() >= 2)
        inner = inner.sliced(1, inner.size() - 2);
    // An empty note is ruled out first, as it would be found in any address.
    return !inner.isEmpty() && address.contains(inner);
}
