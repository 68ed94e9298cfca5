// Tokens, mode codes, the least-bits mode search and the bit stream of the Aztec encoder.
#include "barcode/AztecSteps.h"

#include "platform/LxWorkProbe.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace {

constexpr int kUnreachable = 30000;
// The 11-bit length field of a binary run carries at most 31 + 2047 bytes.
constexpr int kLongestBinaryRun = 2078;

const char kModeLetters[] = "ULMPDB";

struct Latch {
    int bits;
    const char* letters;
};

// Latch costs and the letters that the path records; rows from, columns to (U L M P D B).
constexpr Latch kLatches[5][6] = {
    {{0, ""}, {5, "L"}, {5, "M"}, {10, "MP"}, {5, "D"}, {10, "B"}},
    {{10, "MU"}, {0, ""}, {5, "M"}, {10, "MP"}, {5, "D"}, {10, "B"}},
    {{5, "U"}, {5, "L"}, {0, ""}, {5, "P"}, {10, "UD"}, {10, "B"}},
    {{5, "U"}, {10, "UL"}, {10, "UM"}, {0, ""}, {10, "UD"}, {15, "UB"}},
    {{4, "U"}, {9, "UL"}, {9, "UM"}, {14, "UMP"}, {0, ""}, {14, "UB"}},
};

int CodeWidth(int mode)
{
    return mode == kAztecDigit ? 4 : mode == kAztecBinary ? 8 : 5;
}

constexpr int IndexIn(const char* symbols, int c)
{
    for (int i = 0; symbols[i]; ++i)
        if (c == static_cast<uint8_t>(symbols[i]))
            return i;
    return -1;
}

int FlgBits(const AztecToken& token)
{
    return token.kind == AztecTokenKind::Flg ? 3 + 4 * token.flgCount : 0;
}

constexpr char kMixedSymbols[] = "@\\^_`|~";
constexpr char kPunctSymbols[] = "!\"#$%&'()*+,-./:;<=>?[]{}";

// The code of a byte in a mode, -1 for none.
constexpr int ByteCode(int c, int mode)
{
    // Space is 1 in every mode of letters and digits.
    int code = c == ' ' && mode != kAztecPunct && mode != kAztecBinary ? 1 : -1;
    switch (mode) {
    case kAztecUpper:
    case kAztecLower: {
        const int first = mode == kAztecUpper ? int{'A'} : int{'a'};
        if (c >= first && c < first + 26)
            code = c - first + 2;
        break;
    }
    case kAztecMixed: {
        if (c >= 1 && c <= 13)
            code = c + 1;
        else if (c >= 27 && c <= 31)
            code = c - 12;
        else if (c == 127)
            code = 27;
        else if (const int i = IndexIn(kMixedSymbols, c); i >= 0)
            code = 20 + i;
        break;
    }
    case kAztecPunct: {
        if (c == '\r')
            code = 1;
        else if (const int i = IndexIn(kPunctSymbols, c); i >= 0)
            code = 6 + i;
        break;
    }
    case kAztecDigit:
        if (c >= '0' && c <= '9')
            code = c - '0' + 2;
        else if (c == ',')
            code = 12;
        else if (c == '.')
            code = 13;
        break;
    case kAztecBinary: code = c; break;
    }
    return code;
}

// Every byte's code in every mode, looked up where the searches try each mode for each token.
using ByteCodes = std::array<std::array<int16_t, 256>, kAztecModeCount>;

constexpr ByteCodes MakeByteCodes()
{
    ByteCodes codes{};
    for (int mode = 0; mode < kAztecModeCount; ++mode)
        for (int c = 0; c < 256; ++c)
            codes[mode][c] = static_cast<int16_t>(ByteCode(c, mode));
    return codes;
}

constexpr ByteCodes kByteCodes = MakeByteCodes();

// The letter of each mode alone, for the path.
constexpr const char* kModeLetter[] = {"U", "L", "M", "P", "D", "B"};

// Paths share their beginnings: each mode's path is the last step of a chain, so that copying
// a path is copying an index. The text is made once, for the best path. The steps live in the
// work record and each search starts them afresh in the storage of the last, as a series runs
// thousands of searches of thousands of tokens.
struct ModeState {
    int cost = kUnreachable;
    int node = -1;
    int run = 0;
    int returnMode = kAztecUpper;  // binary only: the mode that B/S was sent from
};

class PathArena {
public:
    explicit PathArena(std::vector<AztecPathStep>& steps) : m_steps(steps) { m_steps.clear(); }

    int Append(int parent, int run, const char* letters)
    {
        if (!run && !*letters)
            return parent;
        m_steps.push_back({parent, run, letters});
        return static_cast<int>(m_steps.size()) - 1;
    }

    std::string Text(int node, int run) const
    {
        std::vector<const AztecPathStep*> parts;
        for (int n = node; n >= 0; n = m_steps[n].parent)
            parts.push_back(&m_steps[n]);
        std::string out;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if ((*it)->run)
                out += std::to_string((*it)->run);
            out += (*it)->letters;
        }
        if (run)
            out += std::to_string(run);
        return out;
    }

private:
    std::vector<AztecPathStep>& m_steps;
};

// The tokens that the mode searches and least-bits counts have taken, for those who bound the
// work of a build.
LxWorkProbe g_modeSearchSteps("AztecModes.SearchSteps");

// The tokens one search (or one least-bits count) takes, added to the process's count when it
// ends.
struct StepCount {
    int64_t steps = 0;
    StepCount() = default;
    StepCount(const StepCount&) = delete;
    StepCount& operator=(const StepCount&) = delete;
    ~StepCount() { g_modeSearchSteps.Add(steps); }
};

}  // namespace

bool AztecNextToken(const _AZTECPARAM& param, _AZTECWORK& work, AztecToken& token)
{
    token = AztecToken{};
    // The header is text of our own making: every character is a token by itself.
    if (work.headerPosition < static_cast<int>(work.appendHeader.size())) {
        token.byte = static_cast<uint8_t>(work.appendHeader[work.headerPosition++]);
        return true;
    }
    const int length = param.data ? param.dataLength : 0;
    int& pos = work.inputPosition;
    if (pos >= length) {
        work.state = kAztecStateDataEnd;
        return false;
    }
    const uint8_t* data = param.data;
    const uint8_t first = data[pos];
    const int next = pos + 1 < length ? data[pos + 1] : -1;
    token.byte = first;
    if (first == '\r' && next == '\n') {
        token.kind = AztecTokenKind::CrLf;
        pos += 2;
    } else if (next == ' ' && (first == '.' || first == ',' || first == ':')) {
        token.kind = first == '.'   ? AztecTokenKind::DotSpace
                     : first == ',' ? AztecTokenKind::CommaSpace
                                    : AztecTokenKind::ColonSpace;
        pos += 2;
    } else if (first == 0x1B && next == 0x1B) {
        pos += 2;  // an escaped ESC stands for itself
    } else if (first == 0x1B && next >= '0' && next <= '7') {
        // FLG(n) takes n further digits; when they are not all there the ESC is an ordinary byte.
        const int count = next - '0';
        bool digits = pos + 2 + count <= length;
        for (int i = 0; digits && i < count; ++i)
            digits = data[pos + 2 + i] >= '0' && data[pos + 2 + i] <= '9';
        if (digits) {
            token.kind = AztecTokenKind::Flg;
            token.flgCount = static_cast<uint8_t>(count);
            for (int i = 0; i < count; ++i)
                token.flgDigits[i] = static_cast<uint8_t>(data[pos + 2 + i] - '0');
            pos += 2 + count;
        } else {
            pos += 1;
        }
    } else {
        pos += 1;
    }
    return true;
}

int AztecCharCode(const AztecToken& token, int mode, int codes[2])
{
    const int c = token.byte;
    switch (token.kind) {
    case AztecTokenKind::Flg:
        if (mode != kAztecPunct)
            return 0;
        codes[0] = 0;
        return 1;
    case AztecTokenKind::CrLf:
        switch (mode) {
        case kAztecPunct: codes[0] = 2; return 1;
        case kAztecMixed: codes[0] = 14, codes[1] = 11; return 2;
        case kAztecBinary: codes[0] = '\r', codes[1] = '\n'; return 2;
        default: return 0;
        }
    case AztecTokenKind::DotSpace:
    case AztecTokenKind::CommaSpace:
    case AztecTokenKind::ColonSpace: {
        const int pairCode = token.kind == AztecTokenKind::DotSpace     ? 3
                             : token.kind == AztecTokenKind::CommaSpace ? 4
                                                                        : 5;
        switch (mode) {
        case kAztecPunct: codes[0] = pairCode; return 1;
        case kAztecDigit:
            if (token.kind == AztecTokenKind::ColonSpace)
                return 0;
            codes[0] = token.kind == AztecTokenKind::DotSpace ? 13 : 12, codes[1] = 1;
            return 2;
        case kAztecBinary: codes[0] = c, codes[1] = ' '; return 2;
        default: return 0;
        }
    }
    case AztecTokenKind::Byte: break;
    }

    const int code = kByteCodes[mode][c];
    if (code < 0)
        return 0;
    codes[0] = code;
    return 1;
}

namespace {

using ModeStates = std::array<ModeState, kAztecModeCount>;

struct ShiftCost {
    int mode;  // the mode that shifts and stays
    int bits;  // the shift, the code and the digits of a FLG
    const char* letter;
};
constexpr int kMostShifts = 6;

// The shifts that can take a token, in the order that they are tried: to upper from lower and
// digits, to punctuation from upper, lower, mixed and digits.
int TokenShifts(const AztecToken& token, ShiftCost shifts[kMostShifts])
{
    int count = 0;
    int codes[2];
    if (AztecCharCode(token, kAztecUpper, codes)) {
        shifts[count++] = {kAztecLower, 10, "u"};
        shifts[count++] = {kAztecDigit, 9, "u"};
    }
    if (AztecCharCode(token, kAztecPunct, codes)) {
        const int flg = FlgBits(token);
        for (const int m : {kAztecUpper, kAztecLower, kAztecMixed})
            shifts[count++] = {m, 10 + flg, "p"};
        shifts[count++] = {kAztecDigit, 9 + flg, "p"};
    }
    return count;
}

// The cheapest way into each mode after each token of one search.
class ModeSearch {
public:
    explicit ModeSearch(std::vector<AztecPathStep>& steps) : m_arena(steps) { m_st[kAztecUpper].cost = 0; }

    int Best() const
    {
        int b = 0;
        for (int m = 1; m < kAztecModeCount; ++m)
            if (m_st[m].cost < m_st[b].cost)
                b = m;
        return b;
    }
    int BestCost() const { return m_st[Best()].cost; }
    std::string BestPath() const
    {
        const ModeState& s = m_st[Best()];
        return m_arena.Text(s.node, s.run);
    }
    const ModeStates& States() const { return m_st; }
    void Restore(const ModeStates& states) { m_st = states; }

    void Take(const AztecToken& token)
    {
        ReturnFromBinary(token);
        LatchModes();
        const ModeStates latched = m_st;
        Encode(token);
        Shift(token, latched);
    }

private:
    // The mode that B/S was sent from continues after the run; a run that cannot take this
    // token any more ends here, and a new run may start.
    void ReturnFromBinary(const AztecToken& token)
    {
        ModeState& bin = m_st[kAztecBinary];
        if (bin.cost < m_st[bin.returnMode].cost) {
            m_st[bin.returnMode] = {bin.cost, m_arena.Append(bin.node, bin.run, kModeLetter[bin.returnMode]), 0,
                                    kAztecUpper};
        }
        int codes[2];
        if (bin.cost < kUnreachable && bin.run + AztecCharCode(token, kAztecBinary, codes) > kLongestBinaryRun)
            bin.cost = kUnreachable;
    }

    // Latches, each row seeing the costs that earlier rows changed.
    void LatchModes()
    {
        for (int from = kAztecUpper; from <= kAztecDigit; ++from) {
            if (m_st[from].cost >= kUnreachable)
                continue;
            for (int to = kAztecUpper; to < kAztecModeCount; ++to) {
                if (to == from)
                    continue;
                const Latch& latch = kLatches[from][to];
                const int cost = m_st[from].cost + latch.bits;
                if (m_st[to].cost > cost) {
                    const int ret = to != kAztecBinary ? kAztecUpper : from <= kAztecMixed ? from : kAztecUpper;
                    m_st[to] = {cost, m_arena.Append(m_st[from].node, m_st[from].run, latch.letters), 0, ret};
                }
            }
        }
    }

    // Direct encoding: a mode without a code for the token cannot take it.
    void Encode(const AztecToken& token)
    {
        int codes[2];
        for (int m = 0; m < kAztecModeCount; ++m) {
            ModeState& s = m_st[m];
            const int n = AztecCharCode(token, m, codes);
            if (n == 0 || s.cost >= kUnreachable) {
                s.cost = kUnreachable;
                continue;
            }
            if (m == kAztecBinary) {
                if (s.run + n > kLongestBinaryRun) {
                    s.cost = kUnreachable;
                    continue;
                }
                if (s.run < 32 && s.run + n >= 32)
                    s.cost += 11;
                s.cost += 8 * n;
                s.run += n;
            } else {
                s.cost += CodeWidth(m) * n + (m == kAztecPunct ? FlgBits(token) : 0);
                s.run += 1;
            }
        }
    }

    // Shifts: one token in another mode ends the run.
    void Shift(const AztecToken& token, const ModeStates& latched)
    {
        ShiftCost shifts[kMostShifts];
        const int count = TokenShifts(token, shifts);
        for (int i = 0; i < count; ++i) {
            const ShiftCost& shift = shifts[i];
            const ModeState& prev = latched[shift.mode];
            if (prev.cost >= kUnreachable)
                continue;
            const int cost = prev.cost + shift.bits;
            if (cost < m_st[shift.mode].cost)
                m_st[shift.mode] = {cost, m_arena.Append(prev.node, prev.run, shift.letter), 0, kAztecUpper};
        }
    }

    PathArena m_arena;
    ModeStates m_st;
};

}  // namespace

int AztecChooseModes(const _AZTECPARAM& param, _AZTECWORK& work, int budget, int reserve, bool partial)
{
    ModeSearch search(work.pathSteps);
    StepCount count;
    AztecToken token;
    for (;;) {
        const ModeStates before = search.States();
        const int headerBefore = work.headerPosition;
        const int inputBefore = work.inputPosition;
        if (!AztecNextToken(param, work, token))
            break;
        ++count.steps;
        search.Take(token);

        const int cost = search.BestCost();
        if (cost + reserve >= budget) {
            if (cost + reserve > budget) {
                // Take the token back.
                search.Restore(before);
                work.headerPosition = headerBefore;
                work.inputPosition = inputBefore;
                if (work.state == kAztecStateDataEnd)
                    work.state = kAztecStateRunning;
                if (!partial)
                    return kAztecDataTooLong;
            } else if (!partial && work.inputPosition < param.dataLength) {
                return kAztecDataTooLong;
            }
            break;
        }
    }

    work.bestPath = search.BestPath();
    work.pathBits = search.BestCost() + reserve;
    return 0;
}

namespace {

using LatchDistances = std::array<std::array<int, kAztecModeCount>, kAztecModeCount>;

// The cheapest way from each mode to each other through latches, a binary run returning for
// nothing to upper, lower or mixed.
LatchDistances CheapestLatches()
{
    LatchDistances d;
    for (int from = 0; from < kAztecModeCount; ++from)
        for (int to = 0; to < kAztecModeCount; ++to)
            d[from][to] = from == to            ? 0
                          : from < kAztecBinary ? kLatches[from][to].bits
                          : to <= kAztecMixed   ? 0
                                                : kUnreachable;
    for (int via = 0; via < kAztecModeCount; ++via)
        for (int from = 0; from < kAztecModeCount; ++from)
            for (int to = 0; to < kAztecModeCount; ++to)
                d[from][to] = std::min(d[from][to], d[from][via] + d[via][to]);
    return d;
}

}  // namespace

int64_t AztecLeastDataBits(const _AZTECPARAM& param, _AZTECWORK& work, int64_t enough)
{
    static const LatchDistances latches = CheapestLatches();
    constexpr int64_t kNever = std::numeric_limits<int64_t>::max() / 4;
    std::array<int64_t, kAztecModeCount> cost;
    cost.fill(kNever);
    cost[kAztecUpper] = 0;
    int64_t least = 0;

    const int16_t state = work.state;
    work.inputPosition = 0;
    work.headerPosition = static_cast<int>(work.appendHeader.size());
    StepCount count;
    AztecToken token;
    while (least <= enough && AztecNextToken(param, work, token)) {
        ++count.steps;
        std::array<int64_t, kAztecModeCount> latched;
        for (int to = 0; to < kAztecModeCount; ++to) {
            latched[to] = kNever;
            for (int from = 0; from < kAztecModeCount; ++from)
                latched[to] = std::min(latched[to], cost[from] + latches[from][to]);
        }
        int codes[2];
        for (int m = 0; m < kAztecModeCount; ++m) {
            const int n = AztecCharCode(token, m, codes);
            cost[m] = n ? latched[m] + CodeWidth(m) * n + (m == kAztecPunct ? FlgBits(token) : 0) : kNever;
        }
        ShiftCost shifts[kMostShifts];
        const int count = TokenShifts(token, shifts);
        for (int i = 0; i < count; ++i)
            cost[shifts[i].mode] = std::min(cost[shifts[i].mode], latched[shifts[i].mode] + shifts[i].bits);
        least = *std::min_element(cost.begin(), cost.end());
    }
    work.inputPosition = 0;
    work.state = state;
    return least;
}

int AztecMostLatchBits()
{
    static const LatchDistances latches = CheapestLatches();
    int most = 0;
    for (const auto& row : latches)
        for (const int bits : row)
            most = std::max(most, bits);
    return most;
}

void AztecPutBits(AztecBitSink& sink, int value, int count)
{
    _AZTECWORK& work = *sink.work;
    const int w = sink.width;
    for (int i = count - 1; i >= 0; --i) {
        sink.pending = (sink.pending << 1) | ((value >> i) & 1);
        ++sink.pendingCount;
        if (sink.pendingCount == w - 1) {
            // Stuffing: a codeword may not be all zeros or all ones; the bit that does not
            // fit after a stuffed bit starts the next codeword.
            const int mask = (1 << (w - 1)) - 1;
            if (sink.pending == 0 || sink.pending == mask) {
                const int word = (sink.pending << 1) | (sink.pending == 0 ? 1 : 0);
                if (work.codewordCount >= kAztecMaxCodewords)
                    sink.overflow = true;
                else
                    work.codewords[work.codewordCount++] = word;
                sink.pending = 0;
                sink.pendingCount = 0;
            }
        } else if (sink.pendingCount == w) {
            if (work.codewordCount >= kAztecMaxCodewords)
                sink.overflow = true;
            else
                work.codewords[work.codewordCount++] = sink.pending;
            sink.pending = 0;
            sink.pendingCount = 0;
        }
    }
}

void AztecPutToken(AztecBitSink& sink, int mode, const AztecToken& token)
{
    int codes[2];
    const int n = AztecCharCode(token, mode, codes);
    for (int i = 0; i < n; ++i)
        AztecPutBits(sink, codes[i], CodeWidth(mode));
    if (token.kind == AztecTokenKind::Flg && mode == kAztecPunct) {
        AztecPutBits(sink, token.flgCount, 3);
        for (int i = 0; i < token.flgCount; ++i)
            AztecPutBits(sink, token.flgDigits[i] + 2, 4);
    }
}

namespace {

// The latch code from one mode to the next on a path; every step of a path is a single latch.
void PutLatch(AztecBitSink& sink, int from, int to)
{
    if (from == kAztecDigit) {
        AztecPutBits(sink, 14, 4);  // the only latch out of digits: to upper
        return;
    }
    int code = 0;
    switch (to) {
    case kAztecUpper: code = from == kAztecPunct ? 31 : 29; break;
    case kAztecLower: code = 28; break;
    case kAztecMixed: code = 29; break;
    case kAztecPunct: code = 30; break;
    case kAztecDigit: code = 30; break;
    case kAztecBinary: code = 31; break;
    }
    AztecPutBits(sink, code, 5);
}

int ModeOfLetter(char letter)
{
    for (int m = 0; m < kAztecModeCount; ++m)
        if (kModeLetters[m] == letter)
            return m;
    return -1;
}

}  // namespace

bool AztecEncodeBits(const _AZTECPARAM& param, _AZTECWORK& work, int headerStart, int inputStart)
{
    work.headerPosition = headerStart;
    work.inputPosition = inputStart;
    work.codewordCount = 0;
    AztecBitSink sink;
    sink.work = &work;
    sink.width = AztecCodewordBits(work.layers);

    if (param.appendMode != 0) {
        AztecPutBits(sink, 29, 5);  // M/L then U/L marks a structured-append header
        AztecPutBits(sink, 29, 5);
    }
    const std::string& path = work.bestPath;
    int mode = kAztecUpper;
    AztecToken token;
    for (size_t i = 0; i < path.size();) {
        const char c = path[i];
        if (c >= '0' && c <= '9') {
            int run = 0;
            while (i < path.size() && path[i] >= '0' && path[i] <= '9')
                run = run * 10 + (path[i++] - '0');
            if (mode == kAztecBinary) {
                if (run <= 31) {
                    AztecPutBits(sink, run, 5);
                } else {
                    AztecPutBits(sink, 0, 5);
                    AztecPutBits(sink, run - 31, 11);
                }
                int codes[2];
                for (int bytes = 0; bytes < run && AztecNextToken(param, work, token);) {
                    AztecPutToken(sink, mode, token);
                    bytes += AztecCharCode(token, mode, codes);
                }
            } else {
                for (int t = 0; t < run && AztecNextToken(param, work, token); ++t)
                    AztecPutToken(sink, mode, token);
            }
            continue;
        }
        ++i;
        if (c == 'u' || c == 'p') {
            if (c == 'u')
                AztecPutBits(sink, mode == kAztecDigit ? 15 : 28, mode == kAztecDigit ? 4 : 5);
            else
                AztecPutBits(sink, 0, mode == kAztecDigit ? 4 : 5);
            if (AztecNextToken(param, work, token))
                AztecPutToken(sink, c == 'u' ? kAztecUpper : kAztecPunct, token);
            continue;
        }
        const int to = ModeOfLetter(c);
        if (to < 0)
            continue;
        if (mode != kAztecBinary)  // the end of a binary run returns without a code
            PutLatch(sink, mode, to);
        mode = to;
    }

    // Fill the last codeword with ones; stuffing still applies. Ten ones or more would read as
    // B/S and a length in upper, lower or mixed mode, which some readers take for a binary run
    // past the end: a P/S first turns the ones into harmless U/L latches.
    const int padding = sink.pendingCount ? sink.width - sink.pendingCount : 0;
    if (padding >= 10 && mode != kAztecDigit && mode != kAztecPunct)
        AztecPutBits(sink, 0, 5);
    while (sink.pendingCount != 0)
        AztecPutBits(sink, 1, 1);
    return !sink.overflow;
}
