#include "platform/text/LxScriptItemize.h"

#include "platform/text/LxTextScratch.h"
#include "platform/text/LxUserLocaleHold.h"

#include <QLocale>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unumsys.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

UScriptCode lookUpItemScript(UChar32 c);

// Kana are written mixed with Han: one item, as a run of Japanese. ASCII, the kanji and kana
// and the Arabic and Hebrew letters (the commonest ranges) are answered where they are asked,
// without a property lookup; the rest out of line.
inline UScriptCode itemScript(UChar32 c)
{
    if (c < 0x80)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? USCRIPT_LATIN : USCRIPT_COMMON;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x309D && c <= 0x309F) ||
        (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FD && c <= 0x30FF))
        return USCRIPT_HAN;
    // The tatweel among the Arabic letters is common.
    if (c >= 0x0620 && c <= 0x064A)
        return c == 0x0640 ? USCRIPT_COMMON : USCRIPT_ARABIC;
    if (c >= 0x05D0 && c <= 0x05EA)
        return USCRIPT_HEBREW;
    return lookUpItemScript(c);
}

UScriptCode lookUpItemScript(UChar32 c)
{
    // Other scripts' texts use few characters over and over: the last answers are kept.
    struct Answer {
        UChar32 c;  // plus one: zero is no answer
        UScriptCode script;
    };
    thread_local Answer answers[256];
    Answer& kept = answers[(c ^ (c >> 8)) & 0xFF];
    if (kept.c == c + 1)
        return kept.script;
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode s = uscript_getScript(c, &err);
    if (U_FAILURE(err))
        s = USCRIPT_COMMON;
    switch (s) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA: s = USCRIPT_HAN; break;
    default: break;
    }
    kept = {c + 1, s};
    return s;
}

bool isReal(UScriptCode s) { return s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN; }

// Whether any character is right to left or a directional control; without one, every
// level of a left-to-right paragraph is 0.
bool needsBidi(const UChar* u, int length)
{
    for (int i = 0; i < length; ++i) {
        const UChar c = u[i];
        // Most text lies below the right-to-left letters or between the directional controls
        // and the surrogates (the kanji and kana among it).
        if (c < 0x0590 || (c > 0x2069 && c < 0xD800))
            continue;
        if (c <= 0x08FF || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
            (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || U16_IS_SURROGATE(c))
            return true;
    }
    return false;
}

// A strong character's level in a paragraph at level 0 or 1: the paragraph's, or the next one
// when its direction is the other.
UBiDiLevel strongLevel(UBiDiLevel paragraph, UBiDiLevel direction)
{
    return UBiDiLevel(direction == paragraph ? paragraph : paragraph + 1);
}

// The embedding levels of a paragraph at level 0 or 1 whose characters are all strong (L, R,
// AL) or neutrals that no rule but N1/N2 touches: whitespace, and separators, terminators and
// other neutrals without a bracket pair (no numbers make W4-W6 keep them neutral). There the
// bidi algorithm comes down to: a stretch of neutrals takes the direction of the strong
// characters on both sides when they agree, else the paragraph's, which also stands at either
// end (so the whitespace ending the paragraph is at its level already). False for any other
// text.
bool simpleLevels(const UChar* u, int length, UBiDiLevel paragraph, std::vector<UBiDiLevel>& levels)
{
    if (paragraph > 1)
        return false;
    enum : UBiDiLevel { kLeft = 0, kRight = 1, kNeutral = 2 };
    levels.resize(size_t(length));
    for (int i = 0; i < length; ++i) {
        const UChar c = u[i];
        UBiDiLevel type = kNeutral;
        if (c < 0x80) {
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                type = kLeft;
            else if ((c >= '0' && c <= '9') || c < 0x20 || c == 0x7F || c == '(' || c == ')' || c == '[' || c == ']' ||
                     c == '{' || c == '}' || c == '<' || c == '>')
                return false;
        } else if ((c >= 0x0620 && c <= 0x064A) || (c >= 0x05D0 && c <= 0x05EA)) {
            // Arabic and Hebrew letters, without a property lookup.
            type = kRight;
        } else {
            if (U16_IS_SURROGATE(c))
                return false;
            switch (u_charDirection(c)) {
            case U_LEFT_TO_RIGHT: type = kLeft; break;
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC: type = kRight; break;
            case U_WHITE_SPACE_NEUTRAL:
            case U_COMMON_NUMBER_SEPARATOR:
            case U_EUROPEAN_NUMBER_SEPARATOR:
            case U_EUROPEAN_NUMBER_TERMINATOR: break;
            case U_OTHER_NEUTRAL:
                if (u_isMirrored(c))
                    return false;
                break;
            default: return false;
            }
        }
        levels[size_t(i)] = type;
    }
    UBiDiLevel before = paragraph;  // the direction of the last strong character, sos first
    for (int i = 0; i < length;) {
        if (levels[size_t(i)] != kNeutral) {
            before = levels[size_t(i)];
            levels[size_t(i)] = strongLevel(paragraph, before);
            ++i;
            continue;
        }
        int end = i;
        while (end < length && levels[size_t(end)] == kNeutral)
            ++end;
        const UBiDiLevel after = end < length ? levels[size_t(end)] : paragraph;  // eos last
        std::fill(levels.begin() + i, levels.begin() + end,
                  strongLevel(paragraph, before == after ? before : paragraph));
        i = end;
    }
    return true;
}

// An item starting at `pos` in `script` at `level`, with the paragraph's state.
SCRIPT_ITEM itemAt(int pos, UScriptCode script, UBiDiLevel level, const SCRIPT_STATE& base)
{
    SCRIPT_ITEM item = SCRIPT_ITEM();
    item.iCharPos = pos;
    item.a.eScript = isReal(script) && int(script) < 1024 ? WORD(script) : WORD(SCRIPT_UNDEFINED);
    item.a.fRTL = level & 1;
    item.a.fLayoutRTL = level & 1;
    item.a.s = base;
    item.a.s.uBidiLevel = level & 0x1F;
    return item;
}

// What a glance tells of a code unit: ASCII letters are Latin and left to right, the Arabic
// and Hebrew letters right to left (the tatweel among them of no script), ASCII whitespace
// and punctuation other than brackets neutral and of no script. Any other unit (digits,
// controls, brackets, marks, other scripts) is left to the full analysis.
enum UnitClass : uint8_t { kLatinLetter, kArabicLetter, kHebrewLetter, kTatweel, kNeutralUnit, kOtherUnit };

constexpr std::array<uint8_t, 128> kAsciiClasses = [] {
    std::array<uint8_t, 128> of{};
    for (int c = 0; c < 128; ++c) {
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        const bool other = (c >= '0' && c <= '9') || c < 0x20 || c == 0x7F || c == '(' || c == ')' || c == '[' ||
                           c == ']' || c == '{' || c == '}' || c == '<' || c == '>';
        of[size_t(c)] = letter ? kLatinLetter : other ? kOtherUnit : kNeutralUnit;
    }
    return of;
}();

// The script of the letters of a class.
constexpr UScriptCode kScriptOfLetters[] = {USCRIPT_LATIN, USCRIPT_ARABIC, USCRIPT_HEBREW};

inline UnitClass classOf(char16_t c)
{
    if (c < 0x80)
        return UnitClass(kAsciiClasses[c]);
    if (c >= 0x0620 && c <= 0x064A)
        return c == 0x0640 ? kTatweel : kArabicLetter;
    if (c >= 0x05D0 && c <= 0x05EA)
        return kHebrewLetter;
    return kOtherUnit;
}

// The items of a paragraph at level 0 or 1 whose units a glance tells, as simpleLevels and
// itemizeOnePass give them, in two passes over the units and without their levels: a
// stretch of neutrals takes the direction of the strong units on both sides when they agree,
// else the paragraph's, and the script of the last letter before it (before the first
// letter, that letter's). False, with nothing written, for any other text.
bool itemizeAtAGlance(const UChar* u, int length, UBiDiLevel paragraph, int maxItems, const SCRIPT_STATE& base,
                      SCRIPT_ITEM* items, int* itemCount, HRESULT* result)
{
    if (paragraph > 1)
        return false;
    thread_local std::vector<uint8_t> classes;
    classes.resize(size_t(length));
    uint8_t* cls = classes.data();
    for (int i = 0; i < length; ++i) {
        const UnitClass k = classOf(u[i]);
        if (k == kOtherUnit)
            return false;
        cls[i] = k;
    }
    UScriptCode current = USCRIPT_COMMON;
    for (int i = 0; i < length; ++i) {
        if (cls[i] < kTatweel) {
            current = kScriptOfLetters[cls[i]];
            break;
        }
    }
    // Strong units: left to right for Latin letters, right to left for the others.
    const auto directionOf = [](uint8_t k) { return UBiDiLevel(k != kLatinLetter); };
    int count = 0;
    UScriptCode itemIs = USCRIPT_INVALID_CODE;
    int itemLevel = -1;
    UBiDiLevel before = paragraph;  // the direction of the last strong unit, sos first
    for (int i = 0; i < length;) {
        // A stretch of one class has one level and one script.
        const uint8_t k = cls[i];
        int end = i + 1;
        while (end < length && cls[end] == k)
            ++end;
        UBiDiLevel level;
        if (k != kNeutralUnit) {
            before = directionOf(k);
            level = strongLevel(paragraph, before);
            if (k < kTatweel)
                current = kScriptOfLetters[k];
        } else {
            const UBiDiLevel after = end < length ? directionOf(cls[end]) : paragraph;  // eos last
            level = strongLevel(paragraph, before == after ? before : paragraph);
        }
        if (current != itemIs || level != itemLevel) {
            if (count + 1 >= maxItems) {
                *result = E_OUTOFMEMORY;
                return true;
            }
            itemIs = current;
            itemLevel = level;
            items[count++] = itemAt(i, current, level, base);
        }
        i = end;
    }
    items[count] = SCRIPT_ITEM();
    items[count].iCharPos = length;
    *itemCount = count;
    *result = S_OK;
    return true;
}

// Items of text without digit substitution, in one pass: a character of no script of its own
// (common, inherited, unknown) takes the script of the last letter before it, or before the
// first letter that letter's script; an item ends where the script or the level changes.
// `levels` null: every character is at level 0.
HRESULT itemizeOnePass(const UChar* u, int length, const UBiDiLevel* levels, int maxItems, const SCRIPT_STATE& base,
                       SCRIPT_ITEM* items, int* itemCount)
{
    UScriptCode current = USCRIPT_COMMON;
    for (int i = 0; i < length && current == USCRIPT_COMMON;) {
        UChar32 c;
        U16_NEXT(u, i, length, c);
        const UScriptCode sc = itemScript(c);
        if (isReal(sc))
            current = sc;
    }
    int count = 0;
    UScriptCode itemIs = USCRIPT_INVALID_CODE;
    UBiDiLevel itemLevel = 0;
    for (int i = 0; i < length;) {
        const int start = i;
        UChar32 c;
        U16_NEXT(u, i, length, c);
        const UScriptCode sc = itemScript(c);
        if (isReal(sc))
            current = sc;
        // Each unit's level, as the bidi analysis gives it, is compared with the one before.
        const UBiDiLevel level = levels ? levels[start] : 0;
        if (current == itemIs && (start == 0 || !levels || level == levels[start - 1]))
            continue;
        if (count + 1 >= maxItems)
            return E_OUTOFMEMORY;
        itemIs = current;
        itemLevel = level;
        items[count++] = itemAt(start, current, itemLevel, base);
    }
    items[count] = SCRIPT_ITEM();
    items[count].iCharPos = length;
    *itemCount = count;
    return S_OK;
}

}  // namespace

HRESULT LxScriptItemize(const WCHAR* text, int length, int maxItems, const SCRIPT_CONTROL* control,
                        const SCRIPT_STATE* state, SCRIPT_ITEM* items, int* itemCount)
{
    if (itemCount)
        *itemCount = 0;
    if (!text || length <= 0 || maxItems < 2 || !items || !itemCount)
        return E_INVALIDARG;
    const SCRIPT_STATE base = state ? *state : SCRIPT_STATE();
    const UChar* u = reinterpret_cast<const UChar*>(text);

    const char16_t zero = control && base.fDigitSubstitute ? control->digitZero : 0;
    if (base.uBidiLevel == 0 && !zero) {
        // ASCII alone in a left-to-right paragraph, as most labels hold, is one item at level
        // 0: of Latin when it has a letter, else of no script (as itemizeOnePass gives it).
        bool letter = false;
        int i = 0;
        for (; i < length && u[i] < 0x80; ++i)
            letter = letter || ((u[i] | 0x20) >= 'a' && (u[i] | 0x20) <= 'z');
        if (i == length) {
            items[0] = itemAt(0, letter ? USCRIPT_LATIN : USCRIPT_COMMON, 0, base);
            items[1] = SCRIPT_ITEM();
            items[1].iCharPos = length;
            *itemCount = 1;
            return S_OK;
        }
    }
    const bool levelZero = base.uBidiLevel == 0 && !needsBidi(u, length);
    if (levelZero && !zero)
        return itemizeOnePass(u, length, nullptr, maxItems, base, items, itemCount);

    LxTextScratch& s = LxTextScratch::ForThread();
    const UBiDiLevel* levels = nullptr;
    const UBiDiLevel paragraph = UBiDiLevel(std::min<int>(base.uBidiLevel, UBIDI_MAX_EXPLICIT_LEVEL));
    if (levelZero) {
        // Left-to-right text in a left-to-right paragraph is all at level 0.
        s.zeroLevels.assign(size_t(length), 0);
        levels = s.zeroLevels.data();
    } else if (HRESULT hr = S_OK;
               !zero && itemizeAtAGlance(u, length, paragraph, maxItems, base, items, itemCount, &hr)) {
        return hr;
    } else if (thread_local std::vector<UBiDiLevel> simple; simpleLevels(u, length, paragraph, simple)) {
        levels = simple.data();
    } else {
        if (!s.bidi)
            s.bidi.reset(ubidi_open());
        if (!s.bidi)
            return E_OUTOFMEMORY;
        UErrorCode err = U_ZERO_ERROR;
        ubidi_setPara(s.bidi.get(), u, length, paragraph, nullptr, &err);
        levels = U_SUCCESS(err) ? ubidi_getLevels(s.bidi.get(), &err) : nullptr;
        if (U_FAILURE(err) || !levels)
            return E_FAIL;
    }
    if (!zero)
        return itemizeOnePass(u, length, levels, maxItems, base, items, itemCount);

    // Scripts per code unit: inherited characters take their predecessor's, common ones the
    // script before them (at the start, the first script that follows).
    s.scripts.assign(size_t(length), int16_t(USCRIPT_COMMON));
    s.substituted.assign(size_t(length), 0);
    UErrorCode zerr = U_ZERO_ERROR;
    const UScriptCode digitScript = zero ? uscript_getScript(zero, &zerr) : USCRIPT_COMMON;
    UScriptCode lastLetter = USCRIPT_COMMON;
    UScriptCode first = USCRIPT_COMMON;
    for (int i = 0; i < length;) {
        const int start = i;
        UChar32 c;
        U16_NEXT(u, i, length, c);
        UScriptCode sc = itemScript(c);
        if (sc == USCRIPT_INHERITED)
            sc = start > 0 ? UScriptCode(s.scripts[size_t(start - 1)]) : USCRIPT_COMMON;
        if (isReal(sc)) {
            lastLetter = sc;
            if (first == USCRIPT_COMMON)
                first = sc;
        }
        if (zero && c >= u'0' && c <= u'9') {
            const bool byContext = control->fContextDigits;
            const bool native = !byContext || (lastLetter == USCRIPT_COMMON ? base.fArabicNumContext : lastLetter == digitScript);
            if (native) {
                s.substituted[size_t(start)] = 1;
                sc = digitScript;
            }
        }
        for (int k = start; k < i; ++k)
            s.scripts[size_t(k)] = int16_t(sc);
    }
    UScriptCode current = first;
    for (int i = 0; i < length; ++i) {
        const UScriptCode sc = UScriptCode(s.scripts[size_t(i)]);
        if (isReal(sc) && !s.substituted[size_t(i)])
            current = sc;
        else if (!s.substituted[size_t(i)])
            s.scripts[size_t(i)] = int16_t(current);
    }

    int count = 0;
    for (int i = 0; i < length; ++i) {
        const bool boundary = i == 0 || levels[i] != levels[i - 1] || s.scripts[size_t(i)] != s.scripts[size_t(i - 1)] ||
                              s.substituted[size_t(i)] != s.substituted[size_t(i - 1)];
        if (!boundary || (i > 0 && U16_IS_TRAIL(u[i]) && U16_IS_LEAD(u[i - 1])))
            continue;
        if (count + 1 >= maxItems)
            return E_OUTOFMEMORY;
        SCRIPT_ITEM& item = items[count++];
        item = itemAt(i, UScriptCode(s.scripts[size_t(i)]), levels[i], base);
        item.a.digitZero = s.substituted[size_t(i)] ? zero : 0;
    }
    items[count] = SCRIPT_ITEM();
    items[count].iCharPos = length;
    *itemCount = count;
    return S_OK;
}

HRESULT LxScriptLayout(int runs, const BYTE* levels, int* visualToLogical, int* logicalToVisual)
{
    if (runs <= 0 || !levels)
        return E_INVALIDARG;
    std::vector<UBiDiLevel> l(levels, levels + runs);
    for (UBiDiLevel& v : l)
        v = std::min<UBiDiLevel>(v, UBIDI_MAX_EXPLICIT_LEVEL + 1);
    std::vector<int32_t> map(size_t(runs), 0);
    if (visualToLogical) {
        ubidi_reorderVisual(l.data(), runs, map.data());
        std::copy(map.begin(), map.end(), visualToLogical);
    }
    if (logicalToVisual) {
        ubidi_reorderLogical(l.data(), runs, map.data());
        std::copy(map.begin(), map.end(), logicalToVisual);
    }
    return S_OK;
}

HRESULT LxScriptRecordDigitSubstitution(const QString& locale, SCRIPT_DIGITSUBSTITUTE* sds)
{
    if (!sds)
        return E_INVALIDARG;
    *sds = SCRIPT_DIGITSUBSTITUTE();
    UErrorCode err = U_ZERO_ERROR;
    UNumberingSystem* ns = unumsys_open(locale.toLatin1().constData(), &err);
    if (U_FAILURE(err) || !ns)
        return S_OK;
    UChar digits[16] = {};
    const int32_t n = !unumsys_isAlgorithmic(ns) && unumsys_getRadix(ns) == 10 ? unumsys_getDescription(ns, digits, 16, &err) : 0;
    unumsys_close(ns);
    // Only native digits of the basic plane replace European ones one for one.
    if (U_FAILURE(err) || n != 10 || digits[0] == u'0')
        return S_OK;
    UErrorCode serr = U_ZERO_ERROR;
    sds->NationalZero = digits[0];
    sds->DigitSubstitute = uscript_getScript(digits[0], &serr) == USCRIPT_ARABIC ? SCRIPT_DIGITSUBSTITUTE_CONTEXT
                                                                               : SCRIPT_DIGITSUBSTITUTE_NATIONAL;
    return S_OK;
}

HRESULT LxScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* sds, SCRIPT_CONTROL* control, SCRIPT_STATE* state)
{
    if (!sds || !control || !state)
        return E_INVALIDARG;
    const bool substitute = sds->DigitSubstitute != SCRIPT_DIGITSUBSTITUTE_NONE && sds->NationalZero != u'0';
    state->fDigitSubstitute = substitute;
    control->fContextDigits = substitute && sds->DigitSubstitute == SCRIPT_DIGITSUBSTITUTE_CONTEXT;
    control->digitZero = substitute ? sds->NationalZero : 0;
    return S_OK;
}

const QString& LxUserLocaleName()
{
    if (const QString* held = LxUserLocaleHold::Held())
        return *held;
    // Every layout asks: the name is made again only when the default locale has changed.
    thread_local QLocale last;
    thread_local QString name = last.name();
    const QLocale current;
    if (current != last) {
        last = current;
        name = current.name();
    }
    return name;
}
