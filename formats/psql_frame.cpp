// psql prints a result as a table (print.c's aligned, wrapped and unaligned formats, plain or
// expanded). EXPLAIN's result is one column, "QUERY PLAN", so every table here has that column
// alone, or, expanded, that name beside each value. The geometry is read from the table itself:
// the rule under the heading (or a record header) gives the value's width, which tells a mark at
// the right edge ("+", "↵", ".", "…") from a value's own last character.
#include "formats/psql_frame.h"

#include "formats/structured_plans.h"
#include "plan/text_util.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vendrel {
namespace {

constexpr std::string_view kHeading = "QUERY PLAN";
constexpr size_t kNameWidth = kHeading.size(); // the name column of expanded output

// ---- characters ----

struct Glyph {
    char32_t c;
    size_t begin;   // byte offset in its line
    size_t columns; // display width, as psql counts it
};

struct Range {
    char32_t first, last;
};

// Marks that take no column: combining marks, joiners, variation selectors.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0902},
    {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1160, 0x11FF},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters and emoji: two columns.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202},
    {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N> bool InRanges(char32_t c, const Range (&ranges)[N]) {
    const Range *it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                       [](char32_t v, const Range &r) { return v < r.first; });
    return it != std::begin(ranges) && c <= (it - 1)->last;
}

size_t Columns(char32_t c) {
    if (c < 0x300)
        return 1;
    if (InRanges(c, kZeroWidth))
        return 0;
    return InRanges(c, kWide) ? 2 : 1;
}

// One character; a byte that does not start a valid sequence stands for itself.
char32_t NextChar(std::string_view s, size_t &pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length <= 1 || pos + length > s.size()) {
        ++pos;
        return b;
    }
    char32_t c = b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[pos + k]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return b;
        }
        c = (c << 6) | (next & 0x3F);
    }
    pos += length;
    return c;
}

void Decode(std::string_view line, std::vector<Glyph> &out) {
    out.clear();
    for (size_t pos = 0; pos < line.size();) {
        const size_t begin = pos;
        const char32_t c = NextChar(line, pos);
        out.push_back({c, begin, Columns(c)});
    }
}

size_t ColumnsOf(const std::vector<Glyph> &g, size_t from, size_t to) {
    size_t n = 0;
    for (size_t k = from; k < to; ++k)
        n += g[k].columns;
    return n;
}

bool AsciiAt(const std::vector<Glyph> &g, size_t pos, std::string_view s) {
    if (pos + s.size() > g.size())
        return false;
    for (size_t k = 0; k < s.size(); ++k)
        if (g[pos + k].c != static_cast<unsigned char>(s[k]))
            return false;
    return true;
}

// The line styles' pieces: ascii and old-ascii use - | +, unicode single, double and heavy lines.
bool IsHrule(char32_t c) {
    return c == '-' || c == 0x2500 || c == 0x2501 || c == 0x2550;
}
bool IsVrule(char32_t c) {
    return c == '|' || c == 0x2502 || c == 0x2503 || c == 0x2551;
}
bool IsJunction(char32_t c) {
    return c == '+' || (c >= 0x2500 && c <= 0x257F && !IsHrule(c) && !IsVrule(c));
}
bool IsNewlineMark(char32_t c) {
    return c == '+' || c == 0x21B5;
}
bool IsWrapMark(char32_t c) {
    return c == '.' || c == 0x2026;
}
bool IsMark(char32_t c) {
    return IsNewlineMark(c) || IsWrapMark(c);
}
// Where expanded output separates name and value; old-ascii shows ':' on a value's later
// lines and ';' on a wrapped line's continuation.
bool IsValueSeparator(char32_t c) {
    return IsVrule(c) || c == ':' || c == ';';
}

// ---- whole lines ----

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsBlank(std::string_view s) {
    return TrimSpaces(s).empty();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t CountDigits(std::string_view s, size_t pos) {
    size_t n = 0;
    while (pos + n < s.size() && IsDigit(s[pos + n]))
        ++n;
    return n;
}

// "(11 rows)"; psql translates the word.
bool IsFooter(std::string_view line) {
    const std::string_view t = TrimSpaces(line);
    if (t.size() < 5 || t.front() != '(' || t.back() != ')')
        return false;
    const size_t digits = CountDigits(t, 1);
    if (digits == 0 || t[1 + digits] != ' ')
        return false;
    const std::string_view word = t.substr(2 + digits, t.size() - 3 - digits);
    return !word.empty() && std::none_of(word.begin(), word.end(), IsSpace);
}

// \timing's "Time: 1.234 ms", also translated ("Zeit: 1,234 ms", "Temps : 1,234 ms").
bool IsTiming(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 24)
        return false;
    std::string_view word = line.substr(0, colon);
    if (word.back() == ' ')
        word.remove_suffix(1);
    if (word.empty() || std::any_of(word.begin(), word.end(), IsSpace))
        return false;
    std::string_view rest = line.substr(colon + 1);
    if (rest.empty() || rest.front() != ' ')
        return false;
    size_t pos = 1;
    size_t digits = CountDigits(rest, pos);
    if (digits == 0)
        return false;
    pos += digits;
    if (pos < rest.size() && (rest[pos] == '.' || rest[pos] == ','))
        pos += 1 + CountDigits(rest, pos + 1);
    return rest.substr(pos).starts_with(" ms");
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWordChar(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '_';
}

bool IsExplainAt(std::string_view s, size_t pos) {
    constexpr std::string_view kExplain = "explain";
    if (pos + kExplain.size() > s.size() || (pos > 0 && IsWordChar(s[pos - 1])))
        return false;
    for (size_t k = 0; k < kExplain.size(); ++k)
        if (Lower(s[pos + k]) != kExplain[k])
            return false;
    const size_t end = pos + kExplain.size();
    return end == s.size() || !IsWordChar(s[end]);
}

bool StartsWithExplain(std::string_view s) {
    s = TrimSpaces(s);
    return IsExplainAt(s, 0);
}

bool ContainsExplain(std::string_view s) {
    for (size_t pos = 0; pos < s.size(); ++pos)
        if (IsExplainAt(s, pos))
            return true;
    return false;
}

struct Prompt {
    bool continuation = false;  // PROMPT2: the statement goes on
    std::string_view statement; // what was typed after the prompt
};

// psql's prompts as it ships them: "%/%R%x%# ", e.g. "proxytest=# ", "proxytest-# ",
// "db=*> " (in a transaction), "db(# " (inside parentheses).
std::optional<Prompt> MatchPrompt(std::string_view line) {
    constexpr std::string_view kState = "=^!-*'\"$(";
    const auto nameChar = [](char c) {
        return IsWordChar(c) || std::string_view(".@:/~[]-+").find(c) != std::string_view::npos ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    for (size_t k = 1; k < line.size() && k < 128 && !IsSpace(line[k]); ++k) {
        if ((line[k] != '#' && line[k] != '>') || (k + 1 < line.size() && line[k + 1] != ' '))
            continue;
        size_t state = k - 1;
        if (std::string_view("*!?").find(line[state]) != std::string_view::npos && state >= 2 &&
            kState.find(line[state - 1]) != std::string_view::npos)
            --state;
        else if (kState.find(line[state]) == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, state);
        if (name.empty() || !std::all_of(name.begin(), name.end(), nameChar))
            continue;
        const char s = line[state];
        return Prompt{s != '=' && s != '^' && s != '!', line.substr(std::min(k + 2, line.size()))};
    }
    return std::nullopt;
}

// A shell command that runs psql: "$ psql -c ...", "user@host:~$ sudo -u postgres psql ...".
bool IsShellPsql(std::string_view line) {
    std::string_view command = TrimSpaces(line);
    const size_t space = command.find(' ');
    if (space != std::string_view::npos && space > 0 &&
        std::string_view("$#%>").find(command[space - 1]) != std::string_view::npos)
        command = TrimSpaces(command.substr(space + 1));
    const std::string_view first = command.substr(0, command.find(' '));
    if (first != "psql" && first != "sudo" && first != "env" &&
        first.find('=') == std::string_view::npos)
        return false;
    for (size_t pos = command.find("psql"); pos != std::string_view::npos;
         pos = command.find("psql", pos + 1)) {
        const bool wordStart = pos == 0 || command[pos - 1] == ' ' || command[pos - 1] == '/';
        const bool wordEnd = pos + 4 == command.size() || command[pos + 4] == ' ';
        if (wordStart && wordEnd)
            return true;
    }
    return false;
}

bool StartsWithServerMessage(std::string_view line) {
    for (std::string_view level :
         {"NOTICE:", "WARNING:", "INFO:", "DEBUG:", "LOG:", "DETAIL:", "HINT:", "CONTEXT:"})
        if (line.starts_with(level))
            return true;
    return false;
}

bool StartsWithError(std::string_view line) {
    return line.starts_with("ERROR:") || line.starts_with("FATAL:") || line.starts_with("psql:");
}

// ---- rules and record headers ----

struct Rule {
    size_t width = 0;
    bool boxed = false;                    // ends on junctions: border 2
    size_t inner = std::string_view::npos; // first junction inside, if any
};

// A line drawn of rule characters alone: "-----", "+----+", "├────┤", "-----------+----".
std::optional<Rule> MatchRule(const std::vector<Glyph> &g) {
    if (g.empty())
        return std::nullopt;
    bool anyHrule = false;
    for (const Glyph &x : g) {
        if (IsHrule(x.c))
            anyHrule = true;
        else if (!IsJunction(x.c))
            return std::nullopt;
    }
    if (!anyHrule)
        return std::nullopt;
    Rule r;
    r.width = ColumnsOf(g, 0, g.size());
    r.boxed = g.size() >= 2 && IsJunction(g.front().c) && IsJunction(g.back().c);
    const size_t from = r.boxed ? 1 : 0;
    const size_t to = r.boxed ? g.size() - 1 : g.size();
    for (size_t k = from; k < to; ++k)
        if (IsJunction(g[k].c)) {
            r.inner = k;
            break;
        }
    return r;
}

struct RecordHeader {
    int border = 0;
    size_t width = 0;
};

// "* Record 1" (border 0), "-[ RECORD 1 ]----" (1), "+-[ RECORD 1 ]---+" (2), any line style.
std::optional<RecordHeader> MatchRecordHeader(const std::vector<Glyph> &g) {
    const size_t width = ColumnsOf(g, 0, g.size());
    if (AsciiAt(g, 0, "* Record ")) {
        size_t k = 9;
        const size_t digitsFrom = k;
        while (k < g.size() && g[k].c < 0x80 && IsDigit(static_cast<char>(g[k].c)))
            ++k;
        if (k == digitsFrom)
            return std::nullopt;
        for (; k < g.size(); ++k)
            if (g[k].c != ' ')
                return std::nullopt;
        return RecordHeader{0, width};
    }
    size_t k = 0;
    int border = 1;
    if (!g.empty() && IsJunction(g[0].c)) {
        border = 2;
        k = 1;
    }
    if (k >= g.size() || !IsHrule(g[k].c) || !AsciiAt(g, k + 1, "[ RECORD "))
        return std::nullopt;
    k += 10;
    const size_t digitsFrom = k;
    while (k < g.size() && g[k].c < 0x80 && IsDigit(static_cast<char>(g[k].c)))
        ++k;
    if (k == digitsFrom || !AsciiAt(g, k, " ]"))
        return std::nullopt;
    k += 2;
    const size_t end = border == 2 ? g.size() - 1 : g.size();
    if (border == 2 && (g.size() <= k || !IsJunction(g.back().c)))
        return std::nullopt;
    for (; k < end; ++k)
        if (!IsHrule(g[k].c))
            return std::nullopt;
    return RecordHeader{border, width};
}

// Expanded output: the first line of a record shows the name, the later ones blanks, then the
// separator and the value. Gives the number of characters before the value.
std::optional<size_t> ExpandedFirstLine(const std::vector<Glyph> &g, int border) {
    switch (border) {
    case 0: // "QUERY PLAN value"
        return AsciiAt(g, 0, "QUERY PLAN ") ? std::optional<size_t>(kNameWidth + 1) : std::nullopt;
    case 1: // "QUERY PLAN | value"
        if (g.size() > kNameWidth + 2 && AsciiAt(g, 0, "QUERY PLAN ") && IsVrule(g[11].c) &&
            g[12].c == ' ')
            return kNameWidth + 3;
        return std::nullopt;
    default: // "| QUERY PLAN | value |"
        if (g.size() > kNameWidth + 5 && IsVrule(g[0].c) && AsciiAt(g, 1, " QUERY PLAN ") &&
            IsVrule(g[13].c) && g[14].c == ' ' && IsVrule(g.back().c))
            return kNameWidth + 5;
        return std::nullopt;
    }
}

struct Continuation {
    size_t prefix = 0;
    bool wrapped = false; // goes on with the line before it, not a new line of the value
};

bool AllSpaces(const std::vector<Glyph> &g, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
        if (g[k].c != ' ')
            return false;
    return true;
}

std::optional<Continuation> ExpandedContinuation(const std::vector<Glyph> &g, int border) {
    const auto leftMark = [](char32_t c) { return c == ' ' || IsWrapMark(c); };
    switch (border) {
    case 0: // the name's blanks, then a wrap mark or blank, then the value
        if (g.size() > kNameWidth + 1 && AllSpaces(g, 0, kNameWidth) && leftMark(g[10].c) &&
            !AllSpaces(g, kNameWidth, g.size()))
            return Continuation{kNameWidth + 1, IsWrapMark(g[10].c)};
        return std::nullopt;
    case 1:
        if (g.size() > kNameWidth + 2 && AllSpaces(g, 0, kNameWidth + 1) &&
            IsValueSeparator(g[11].c) && leftMark(g[12].c))
            return Continuation{kNameWidth + 3, g[11].c == ';' || IsWrapMark(g[12].c)};
        return std::nullopt;
    default:
        if (g.size() > kNameWidth + 5 && IsVrule(g[0].c) && AllSpaces(g, 1, kNameWidth + 3) &&
            IsValueSeparator(g[13].c) && leftMark(g[14].c) && IsVrule(g.back().c))
            return Continuation{kNameWidth + 5, g[13].c == ';' || IsWrapMark(g[14].c)};
        return std::nullopt;
    }
}

// ---- output ----

// Writes into the caller's result, which is then returned as it is: moving it out of here
// makes GCC 12 warn falsely about std::string's move.
class Output {
public:
    explicit Output(Unframed &result) : m_result(result) {}

    // Starts a line of the bare output; padded: psql padded it on the right.
    void Begin(size_t lineNumber, size_t shift, bool padded) {
        End();
        m_result.originLine.push_back(lineNumber);
        m_result.originShift.push_back(shift);
        m_lineStart = m_result.text.size();
        m_padded = padded;
        m_open = true;
    }
    void Add(std::string_view s) { m_result.text.append(s); }
    bool Open() const { return m_open; }
    void End() {
        if (!m_open)
            return;
        std::string &t = m_result.text;
        if (m_padded)
            while (t.size() > m_lineStart && t.back() == ' ')
                t.pop_back();
        t.push_back('\n');
        m_open = false;
    }
    void Finish(bool framed) {
        End();
        m_result.framed = framed;
        if (!framed) {
            m_result.text.clear();
            m_result.originLine.clear();
            m_result.originShift.clear();
            return;
        }
        m_result.text.reserve(m_result.text.size() + kStructuredReadAhead);
    }

private:
    Unframed &m_result;
    size_t m_lineStart = 0;
    bool m_padded = false;
    bool m_open = false;
};

// One display line of an aligned table's value column.
struct ValueLine {
    size_t index = 0;         // input line
    size_t prefix = 0;        // characters before the value
    bool recordStart = false; // expanded: a record's first line, never joined to the one before
    bool wrapped = false;     // its left mark says it continues a wrapped line
};

struct AlignedFrame {
    std::vector<ValueLine> lines;
    size_t width = 0; // the value column's width; 0 when the frame does not show it
    bool boxed = false;
    size_t end = 0; // the input line after the frame
};

class Unframer {
public:
    Unframer(std::string_view input, Unframed &result) : m_out(result) {
        if (input.starts_with("\xEF\xBB\xBF"))
            input.remove_prefix(3);
        while (!input.empty()) {
            const size_t nl = input.find('\n');
            std::string_view line = input.substr(0, nl);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            m_lines.push_back(line);
            if (nl == std::string_view::npos)
                break;
            input.remove_prefix(nl + 1);
        }
    }

    void Run() {
        bool awaitingResult = false; // an EXPLAIN was typed; its output comes next
        // A copied session has prompts; outside its tables only results are read. Without
        // one, what stands between tables (a bare document pasted after a table) is read.
        const bool session = std::any_of(m_lines.begin(), m_lines.end(), [](std::string_view l) {
            return MatchPrompt(l).has_value() || IsShellPsql(l);
        });
        size_t i = 0;
        while (i < m_lines.size()) {
            const size_t next = ReadFrame(i);
            if (next != i) {
                m_found = true;
                awaitingResult = false;
                i = next;
                continue;
            }
            const std::string_view line = m_lines[i];
            if (const std::optional<Prompt> p = MatchPrompt(line)) {
                if (!p->continuation || !awaitingResult)
                    awaitingResult = StartsWithExplain(p->statement);
                ++i;
                continue;
            }
            if (IsShellPsql(line)) {
                awaitingResult = ContainsExplain(line);
                // the shell's continuation prompt, for a quoted statement over several lines
                for (++i; i < m_lines.size() && m_lines[i].starts_with("> "); ++i)
                    awaitingResult = awaitingResult || ContainsExplain(m_lines[i]);
                continue;
            }
            // A rule here is the top of a border-2 table whose heading comes next.
            if (awaitingResult && !IsBlank(line) && !IsTiming(line) && !IsRuleLine(i)) {
                i = ReadSessionResult(i);
                awaitingResult = false;
                continue;
            }
            if (!session && !IsBlank(line) && !IsTiming(line) && !IsRuleLine(i)) {
                m_out.Begin(i + 1, 0, false);
                m_out.Add(line);
                m_out.End();
            }
            ++i;
        }
        m_out.Finish(m_found);
    }

private:
    size_t Count() const { return m_lines.size(); }

    void DecodeLine(size_t i, std::vector<Glyph> &g) const { Decode(m_lines[i], g); }

    bool IsRuleLine(size_t i) {
        DecodeLine(i, m_g);
        return MatchRule(m_g).has_value();
    }

    // The frame beginning at line i, written out; the line after it, or i when none begins.
    size_t ReadFrame(size_t i) {
        const std::string_view line = m_lines[i];
        std::optional<AlignedFrame> frame;
        if (line.find(kHeading) != std::string_view::npos) {
            frame = Headed(i);
            if (!frame)
                frame = Expanded(i);
            if (!frame && TrimSpaces(line) == kHeading)
                return Unaligned(i);
            if (!frame && line.starts_with("QUERY PLAN|"))
                return UnalignedExpanded(i);
        } else if (line.find("[ RECORD ") != std::string_view::npos ||
                   line.starts_with("* Record ")) {
            frame = Expanded(i);
        } else if (!line.empty() && (line[0] == '+' || line[0] == '|' ||
                                     static_cast<unsigned char>(line[0]) == 0xE2)) {
            frame = Expanded(i);
            if (!frame)
                frame = BoxedHeadless(i);
        }
        if (!frame && !line.empty() &&
            (line.back() == '+' || line.ends_with("\xE2\x86\xB5"))) // "↵"
            frame = Marked(i);
        if (!frame)
            return i;
        Emit(*frame);
        return frame->end;
    }

    // A line that ends any frame but border 0's, whose rows may look like anything.
    bool EndsFrame(std::string_view line) const {
        return IsBlank(line) || IsTiming(line) || MatchPrompt(line).has_value();
    }

    // "QUERY PLAN" centred over a rule: border 0 or 1, or, between vertical rules, border 2.
    std::optional<AlignedFrame> Headed(size_t i) {
        if (i + 1 >= Count())
            return std::nullopt;
        DecodeLine(i, m_g);
        bool boxed = false;
        if (m_g.size() >= 2 && IsVrule(m_g.front().c) && IsVrule(m_g.back().c)) {
            const std::string_view line = m_lines[i];
            const std::string_view inner =
                line.substr(m_g[1].begin, m_g.back().begin - m_g[1].begin);
            if (TrimSpaces(inner) != kHeading)
                return std::nullopt;
            boxed = true;
        } else if (TrimSpaces(m_lines[i]) != kHeading) {
            return std::nullopt;
        }
        DecodeLine(i + 1, m_g);
        const std::optional<Rule> rule = MatchRule(m_g);
        if (!rule || rule->boxed != boxed || rule->inner != std::string_view::npos)
            return std::nullopt;

        AlignedFrame f;
        f.boxed = boxed;
        size_t prefix = 2;
        f.width = rule->width >= 4 ? rule->width - 4 : 0;
        int border = 2;
        size_t j = i + 2;
        if (!boxed) {
            // Border 1 puts a blank (or a wrap mark) before every value; border 0 nothing,
            // and a plan's first line never starts with a blank.
            border = 0;
            if (j < Count() && !IsBlank(m_lines[j]) && !IsFooter(m_lines[j])) {
                DecodeLine(j, m_g);
                if (m_g[0].c == ' ' || IsWrapMark(m_g[0].c))
                    border = 1;
            }
            prefix = border == 1 ? 1 : 0;
            f.width = border == 1 && rule->width >= 2 ? rule->width - 2 : rule->width;
        }
        for (; j < Count(); ++j) {
            const std::string_view line = m_lines[j];
            if (IsFooter(line)) {
                ++j;
                break;
            }
            if (EndsFrame(line))
                break;
            DecodeLine(j, m_g);
            bool wrapped = false;
            if (border == 2) {
                if (MatchRule(m_g)) {
                    ++j;
                    if (j < Count() && IsFooter(m_lines[j]))
                        ++j;
                    break;
                }
                if (m_g.size() < 3 || !IsVrule(m_g.front().c) || !IsVrule(m_g.back().c))
                    break;
                wrapped = IsWrapMark(m_g[1].c);
            } else if (border == 1) {
                if (m_g[0].c != ' ' && !IsWrapMark(m_g[0].c))
                    break;
                wrapped = IsWrapMark(m_g[0].c);
            }
            f.lines.push_back({j, prefix, false, wrapped});
        }
        f.end = j;
        return f;
    }

    // Border 2 without heading (tuples only): boxed lines of one width, closed by a rule.
    std::optional<AlignedFrame> BoxedHeadless(size_t i) {
        DecodeLine(i, m_g);
        if (m_g.size() < 4 || !IsVrule(m_g.front().c) || !IsVrule(m_g.back().c) ||
            (m_g[1].c != ' ' && !IsWrapMark(m_g[1].c)))
            return std::nullopt;
        const size_t width = ColumnsOf(m_g, 0, m_g.size());
        AlignedFrame f;
        f.boxed = true;
        f.width = width - 4;
        size_t j = i;
        for (; j < Count(); ++j) {
            DecodeLine(j, m_g);
            if (m_g.size() < 4 || !IsVrule(m_g.front().c) || !IsVrule(m_g.back().c) ||
                ColumnsOf(m_g, 0, m_g.size()) != width)
                break;
            f.lines.push_back({j, 2, false, IsWrapMark(m_g[1].c)});
        }
        if (j >= Count())
            return std::nullopt;
        DecodeLine(j, m_g);
        const std::optional<Rule> rule = MatchRule(m_g);
        if (!rule || !rule->boxed || rule->inner != std::string_view::npos || rule->width != width)
            return std::nullopt;
        f.end = j + 1;
        if (f.end < Count() && IsFooter(m_lines[f.end]))
            ++f.end;
        return f;
    }

    // Expanded output (\x): records of "QUERY PLAN | value", each under a record header, or,
    // tuples only, under a rule or a blank line.
    std::optional<AlignedFrame> Expanded(size_t i) {
        DecodeLine(i, m_g);
        int border = -1;
        size_t width = 0;
        size_t first = i;
        const auto widthFrom = [](size_t total, size_t frame) {
            return total > frame ? total - frame : 0;
        };
        if (const std::optional<RecordHeader> h = MatchRecordHeader(m_g)) {
            border = h->border;
            width = widthFrom(h->width, border == 0 ? kNameWidth : border == 1 ? 13 : 17);
            first = i + 1;
        } else if (const std::optional<Rule> r = MatchRule(m_g);
                   r && r->boxed && r->inner == kNameWidth + 3) {
            border = 2;
            width = widthFrom(r->width, 17);
            first = i + 1;
        } else {
            for (int b : {2, 1, 0})
                if (ExpandedFirstLine(m_g, b)) {
                    border = b;
                    break;
                }
            if (border < 0)
                return std::nullopt;
        }
        if (first >= Count())
            return std::nullopt;
        DecodeLine(first, m_g);
        if (!ExpandedFirstLine(m_g, border))
            return std::nullopt;

        AlignedFrame f;
        f.boxed = border == 2;
        f.width = width;
        size_t j = first;
        while (j < Count()) {
            DecodeLine(j, m_g);
            if (const std::optional<size_t> prefix = ExpandedFirstLine(m_g, border)) {
                f.lines.push_back({j, *prefix, true, false});
                ++j;
                continue;
            }
            if (const std::optional<Continuation> c = ExpandedContinuation(m_g, border)) {
                f.lines.push_back({j, c->prefix, false, c->wrapped});
                ++j;
                continue;
            }
            // Between records: a record header, a rule (tuples only) or, border 0, a blank line.
            bool separator = false;
            if (const std::optional<RecordHeader> h = MatchRecordHeader(m_g)) {
                separator = h->border == border;
            } else if (border != 0) {
                const std::optional<Rule> r = MatchRule(m_g);
                separator = r.has_value();
                if (r && f.width == 0)
                    f.width = widthFrom(r->width, border == 1 ? 13 : 17);
            } else if (AllSpaces(m_g, 0, m_g.size())) {
                separator = true;
                if (f.width == 0)
                    f.width = widthFrom(m_g.size(), kNameWidth);
            }
            if (!separator)
                break;
            if (j + 1 < Count()) {
                DecodeLine(j + 1, m_g);
                if (ExpandedFirstLine(m_g, border)) {
                    ++j;
                    continue;
                }
            }
            if (border != 0)
                ++j; // the closing rule
            break;
        }
        f.end = j;
        return f;
    }

    // Border 0 or 1 without heading (tuples only), known by the newline marks down its right
    // edge: a multi-line value's lines all padded to one width and marked, its last line not.
    std::optional<AlignedFrame> Marked(size_t i) {
        DecodeLine(i, m_g);
        if (m_g.empty() || !IsNewlineMark(m_g.back().c) || MatchRule(m_g))
            return std::nullopt;
        const char32_t mark = m_g.back().c;
        const size_t width = ColumnsOf(m_g, 0, m_g.size());
        const bool border1 = m_g[0].c == ' ';
        const auto fits = [&](const std::vector<Glyph> &g) {
            return !g.empty() && (!border1 || g[0].c == ' ' || IsWrapMark(g[0].c));
        };
        size_t j = i;
        size_t newlineMarks = 0;
        for (; j < Count(); ++j) {
            DecodeLine(j, m_g);
            if (!fits(m_g) || ColumnsOf(m_g, 0, m_g.size()) != width || !IsMark(m_g.back().c))
                break;
            if (m_g.back().c == mark)
                ++newlineMarks;
        }
        if (newlineMarks < 2 || j >= Count() || EndsFrame(m_lines[j]))
            return std::nullopt;
        DecodeLine(j, m_g);
        if (!fits(m_g) || ColumnsOf(m_g, 0, m_g.size()) >= width)
            return std::nullopt;
        AlignedFrame f;
        const size_t prefix = border1 ? 1 : 0;
        f.width = width - prefix - 1;
        for (size_t k = i; k <= j; ++k) {
            DecodeLine(k, m_g);
            f.lines.push_back({k, prefix, false, border1 && IsWrapMark(m_g[0].c)});
        }
        f.end = j + 1;
        return f;
    }

    // Each display line of the value column, marks and padding taken off, wrapped pieces joined.
    void Emit(const AlignedFrame &f) {
        size_t width = f.width;
        if (width == 0 || !Fits(f, width))
            width = GuessWidth(f);
        bool pendingWrap = false;
        for (const ValueLine &v : f.lines) {
            const std::string_view line = m_lines[v.index];
            DecodeLine(v.index, m_g);
            size_t end = m_g.size();
            if (f.boxed && end > 0 && IsVrule(m_g[end - 1].c))
                --end;
            const size_t from = std::min(v.prefix, end);
            const size_t rest = ColumnsOf(m_g, from, end);
            bool markAtEnd = false;
            if (end > from) {
                const char32_t last = m_g[end - 1].c;
                // A padded line ending on a newline mark is marked even when its width is off
                // by a character counted differently from psql.
                const bool padded = end - 1 > from && m_g[end - 2].c == ' ';
                markAtEnd = (IsMark(last) && rest > width) || (IsNewlineMark(last) && padded) ||
                            (f.boxed && rest > width); // border 2 keeps a blank mark column
            }
            const size_t stop = markAtEnd ? end - 1 : end;
            const bool wrapMark = markAtEnd && IsWrapMark(m_g[end - 1].c);
            const size_t beginByte = from < m_g.size() ? m_g[from].begin : line.size();
            const size_t stopByte = stop < m_g.size() ? m_g[stop].begin : line.size();
            const std::string_view value = line.substr(beginByte, stopByte - beginByte);
            if (!v.recordStart && (pendingWrap || v.wrapped) && m_out.Open()) {
                m_out.Add(value);
            } else {
                m_out.Begin(v.index + 1, from, true);
                m_out.Add(value);
            }
            pendingWrap = wrapMark;
        }
        m_out.End();
    }

    // The width shown by the frame is wrong when a line is wider than it and its mark.
    bool Fits(const AlignedFrame &f, size_t width) {
        for (const ValueLine &v : f.lines) {
            DecodeLine(v.index, m_g);
            const size_t end = f.boxed && !m_g.empty() ? m_g.size() - 1 : m_g.size();
            if (ColumnsOf(m_g, std::min(v.prefix, end), end) > width + 1)
                return false;
        }
        return true;
    }

    // Without a width shown: the widest line is the column's width, and one more when it ends
    // on a mark.
    size_t GuessWidth(const AlignedFrame &f) {
        size_t widest = 0;
        bool marked = false;
        for (const ValueLine &v : f.lines) {
            DecodeLine(v.index, m_g);
            const size_t end = f.boxed && !m_g.empty() ? m_g.size() - 1 : m_g.size();
            const size_t w = ColumnsOf(m_g, std::min(v.prefix, end), end);
            if (w > widest) {
                widest = w;
                marked = false;
            }
            if (w == widest && end > 0 && (IsMark(m_g[end - 1].c) || f.boxed))
                marked = true;
        }
        return marked && widest > 0 ? widest - 1 : widest;
    }

    // psql -A: "QUERY PLAN", the rows as they are, "(N rows)".
    size_t Unaligned(size_t i) {
        size_t j = i + 1;
        for (; j < Count(); ++j) {
            const std::string_view line = m_lines[j];
            if (IsFooter(line)) {
                ++j;
                break;
            }
            if (EndsFrame(line) || TrimSpaces(line) == kHeading || line.starts_with("QUERY PLAN|"))
                break;
            m_out.Begin(j + 1, 0, false);
            m_out.Add(line);
        }
        m_out.End();
        return j;
    }

    // psql -A -x: "QUERY PLAN|" before each record's value, records apart by a blank line.
    size_t UnalignedExpanded(size_t i) {
        constexpr std::string_view kName = "QUERY PLAN|";
        size_t j = i;
        while (j < Count()) {
            const std::string_view line = m_lines[j];
            if (line.starts_with(kName)) {
                m_out.Begin(j + 1, kName.size(), false);
                m_out.Add(line.substr(kName.size()));
                ++j;
                continue;
            }
            if (IsBlank(line) && j + 1 < Count() && m_lines[j + 1].starts_with(kName)) {
                ++j;
                continue;
            }
            if (EndsFrame(line) || IsFooter(line) || TrimSpaces(line) == kHeading)
                break;
            m_out.Begin(j + 1, 0, false);
            m_out.Add(line);
            ++j;
        }
        m_out.End();
        return j;
    }

    // Output after an EXPLAIN typed at a prompt that is no table (psql -At, or -t with its
    // one-blank indent): taken as it is, up to the next prompt, "Time:" or blank line.
    size_t ReadSessionResult(size_t i) {
        size_t j = i;
        bool failed = false;
        for (; j < Count(); ++j) {
            const std::string_view line = m_lines[j];
            if (EndsFrame(line) || IsShellPsql(line) ||
                line.find(kHeading) != std::string_view::npos)
                break;
            failed = failed || StartsWithError(line);
        }
        size_t from = i;
        while (from < j && StartsWithServerMessage(m_lines[from]))
            ++from;
        if (failed || from == j)
            return j;
        const bool indented = std::all_of(m_lines.begin() + from, m_lines.begin() + j,
                                          [](std::string_view l) { return l.starts_with(' '); });
        const size_t shift = indented ? 1 : 0;
        for (size_t k = from; k < j; ++k) {
            m_out.Begin(k + 1, shift, false);
            m_out.Add(m_lines[k].substr(shift));
        }
        m_out.End();
        m_found = true;
        return j;
    }

    std::vector<std::string_view> m_lines;
    std::vector<Glyph> m_g;
    Output m_out;
    bool m_found = false;
};

} // namespace

bool MayBePsqlFramed(std::u16string_view text) {
    const std::u16string_view head = text.substr(0, 4096);
    if (head.find(u"QUERY PLAN") != std::u16string_view::npos)
        return true;
    // A tuples-only table with a border: its first rule.
    size_t start = 0;
    while (start < head.size() && (head[start] == u' ' || head[start] == u'\t' ||
                                   head[start] == u'\r' || head[start] == u'\n'))
        ++start;
    if (start == head.size())
        return false;
    const char16_t c = head[start];
    if (c == u'+' || c == u'|' || c == u'\u250C' || c == u'\u2554' || c == u'\u2502' ||
        c == u'\u2551')
        return true;
    // A tuples-only table without a border: a value's lines end in its newline marks.
    for (size_t end = head.find(u'\n'); end != std::u16string_view::npos;
         end = head.find(u'\n', end + 1)) {
        size_t last = end;
        if (last > 0 && head[last - 1] == u'\r')
            --last;
        if (last > 0 && (head[last - 1] == u'+' || head[last - 1] == u'\u21B5'))
            return true;
    }
    return false;
}

bool HasFrameTheParserCannotRead(std::u16string_view text) {
    text = text.substr(0, 64 * 1024);
    static constexpr std::u16string_view kStarts[] = {
        u"|",         u"+-",           u"\u2502",      u"\u250C",
        u"\u251C",    u"\u2514",       u"\u2551",      u"\u2554",
        u"\u2560",    u"\u255F",       u"\u255A",      u"-[ RECORD ",
        u"* Record ", u"QUERY PLAN |", u"QUERY PLAN|", u"QUERY PLAN \u2502"};
    bool afterHeading = false;
    while (!text.empty()) {
        const size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        // The wrapped format's continued line, in the left edge where rows have a blank.
        if (line.starts_with(u'.') || line.starts_with(u':') || line.starts_with(u';'))
            return true;
        size_t lead = 0;
        while (lead < line.size() && line[lead] == u' ')
            ++lead;
        const std::u16string_view trimmed = line.substr(lead);
        for (const std::u16string_view start : kStarts)
            if (trimmed.starts_with(start))
                return true;
        // A heading over a rule of another line style.
        if (afterHeading && (trimmed.starts_with(u'\u2500') || trimmed.starts_with(u'\u2550')))
            return true;
        afterHeading = trimmed.starts_with(u"QUERY PLAN");
        // Expanded output: the column's name before each value.
        if (afterHeading && trimmed.substr(0, trimmed.find_last_not_of(u' ') + 1) != u"QUERY PLAN")
            return true;
        const std::string utf8 = ToUtf8(line);
        if (MatchPrompt(utf8) || IsShellPsql(utf8))
            return true;
    }
    return false;
}

Unframed TakeOffPsqlFrame(std::string_view utf8) {
    Unframed result;
    Unframer(utf8, result).Run();
    return result;
}

} // namespace vendrel
