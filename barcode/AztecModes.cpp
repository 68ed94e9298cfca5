// Tokens, mode codes, the least-bits mode search and the bit stream of the Aztec encoder.
#include "barcode/AztecSteps.h"

#include <array>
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

int IndexIn(const char* symbols, int c)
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

// The letter of each mode alone, for the path.
constexpr const char* kModeLetter[] = {"U", "L", "M", "P", "D", "B"};

// Paths share their beginnings: each mode's path is the last node of a chain in an arena, so
// that copying a path is copying an index. A node is the run count before it (0 none) and its
// letters, which are kept in static storage; the text is made once, for the best path.
struct PathNode {
    int parent;
    int run;
    const char* letters;
};

struct ModeState {
    int cost = kUnreachable;
    int node = -1;
    int run = 0;
    int returnMode = kAztecUpper;  // binary only: the mode that B/S was sent from
};

class PathArena {
public:
    int Append(int parent, int run, const char* letters)
    {
        if (!run && !*letters)
            return parent;
        m_nodes.push_back({parent, run, letters});
        return static_cast<int>(m_nodes.size()) - 1;
    }

    std::string Text(int node, int run) const
    {
        std::vector<const PathNode*> parts;
        for (int n = node; n >= 0; n = m_nodes[n].parent)
            parts.push_back(&m_nodes[n]);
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
    std::vector<PathNode> m_nodes;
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

    // Space is 1 in every mode of letters and digits.
    int code = c == ' ' && mode != kAztecPunct && mode != kAztecBinary ? 1 : -1;
    switch (mode) {
    case kAztecUpper:
    case kAztecLower: {
        const int first = mode == kAztecUpper ? 'A' : 'a';
        if (c >= first && c < first + 26)
            code = c - first + 2;
        break;
    }
    case kAztecMixed: {
        static constexpr char kMixedSymbols[] = "@\\^_`|~";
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
        static constexpr char kPunctSymbols[] = "!\"#$%&'()*+,-./:;<=>?[]{}";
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
    if (code < 0)
        return 0;
    codes[0] = code;
    return 1;
}

int AztecChooseModes(const _AZTECPARAM& param, _AZTECWORK& work, int budget, int reserve, bool partial)
{
    PathArena arena;
    std::array<ModeState, kAztecModeCount> st;
    st[kAztecUpper].cost = 0;

    auto best = [&st] {
        int b = 0;
        for (int m = 1; m < kAztecModeCount; ++m)
            if (st[m].cost < st[b].cost)
                b = m;
        return b;
    };

    AztecToken token;
    for (;;) {
        const std::array<ModeState, kAztecModeCount> before = st;
        const int headerBefore = work.headerPosition;
        const int inputBefore = work.inputPosition;
        if (!AztecNextToken(param, work, token))
            break;

        // Binary return: the mode that B/S was sent from continues after the run.
        ModeState& bin = st[kAztecBinary];
        if (bin.cost < st[bin.returnMode].cost) {
            st[bin.returnMode] = {bin.cost, arena.Append(bin.node, bin.run, kModeLetter[bin.returnMode]), 0,
                                  kAztecUpper};
        }

        // A binary run that cannot take this token any more ends here; a new run may start.
        int codes[2];
        if (bin.cost < kUnreachable && bin.run + AztecCharCode(token, kAztecBinary, codes) > kLongestBinaryRun)
            bin.cost = kUnreachable;

        // Latches, each row seeing the costs that earlier rows changed.
        for (int from = kAztecUpper; from <= kAztecDigit; ++from) {
            if (st[from].cost >= kUnreachable)
                continue;
            for (int to = kAztecUpper; to < kAztecModeCount; ++to) {
                if (to == from)
                    continue;
                const Latch& latch = kLatches[from][to];
                const int cost = st[from].cost + latch.bits;
                if (st[to].cost > cost) {
                    const int ret = to != kAztecBinary ? kAztecUpper : from <= kAztecMixed ? from : kAztecUpper;
                    st[to] = {cost, arena.Append(st[from].node, st[from].run, latch.letters), 0, ret};
                }
            }
        }

        // Direct encoding.
        const std::array<ModeState, kAztecModeCount> latched = st;
        for (int m = 0; m < kAztecModeCount; ++m) {
            ModeState& s = st[m];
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

        // Shifts: one token in another mode ends the run.
        auto shift = [&](int m, int extra, const char* letter) {
            const ModeState& prev = latched[m];
            if (prev.cost >= kUnreachable)
                return;
            const int cost = prev.cost + extra;
            if (cost < st[m].cost)
                st[m] = {cost, arena.Append(prev.node, prev.run, letter), 0, kAztecUpper};
        };
        if (AztecCharCode(token, kAztecUpper, codes)) {
            shift(kAztecLower, 10, "u");
            shift(kAztecDigit, 9, "u");
        }
        if (AztecCharCode(token, kAztecPunct, codes)) {
            const int flg = FlgBits(token);
            shift(kAztecUpper, 10 + flg, "p");
            shift(kAztecLower, 10 + flg, "p");
            shift(kAztecMixed, 10 + flg, "p");
            shift(kAztecDigit, 9 + flg, "p");
        }

        const int cost = st[best()].cost;
        if (cost + reserve >= budget) {
            if (cost + reserve > budget) {
                // Take the token back.
                st = before;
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

    const int b = best();
    work.bestPath = arena.Text(st[b].node, st[b].run);
    work.pathBits = st[b].cost + reserve;
    return 0;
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
