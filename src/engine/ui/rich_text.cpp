/*
 * Turns marked-up text into styled runs in three passes: the source is cut into literals and
 * recognised tags, tags that pair up are marked, and a last walk applies them with a bold depth
 * and a stack of colours. Tokens are views into the caller's text, so they are good only while
 * that text lives; the finished runs hold their own copies. Only matched tags touch the depth and
 * the stack, and matched pairs nest properly, so neither can run below empty. A tag that is not
 * understood or has no partner goes through as ordinary text.
 */
#include "engine/ui/rich_text.h"

#include <cstdint>

namespace engine {

namespace {

// Packed with red in the top byte and alpha in the lowest: orange, 0xffa500ff, is red 255, green
// 165, blue 0, alpha 255.
struct NamedColor {
    std::string_view name;
    uint32_t rgba;
};

// The usual web / rich text names.
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffffff},   {"black", 0x000000ff},     {"blue", 0x0000ffff},    {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},   {"darkblue", 0x0000a0ff},  {"fuchsia", 0xff00ffff}, {"gray", 0x808080ff},
    {"green", 0x008000ff},  {"grey", 0x808080ff},      {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff}, {"maroon", 0x800000ff},   {"navy", 0x000080ff},    {"olive", 0x808000ff},
    {"orange", 0xffa500ff}, {"purple", 0x800080ff},    {"red", 0xff0000ff},     {"silver", 0xc0c0c0ff},
    {"teal", 0x008080ff},   {"white", 0xffffffff},     {"yellow", 0xffff00ff},
};

// Each byte is divided by 255, so 0xff gives exactly 1 and 0x80 about 0.502.
Vec4 fromRgba(uint32_t v) {
    return Vec4(static_cast<float>((v >> 24) & 0xffu), static_cast<float>((v >> 16) & 0xffu),
                static_cast<float>((v >> 8) & 0xffu), static_cast<float>(v & 0xffu)) /
           255.0f;
}

// Changes ASCII letters only, whatever the locale; bytes of multi-byte characters pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The length check also keeps b[i] within range in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Gives -1 for anything that is not a hex digit. 'F' is lowered first and gives 5 + 10 = 15.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

enum class TokenKind { Literal, OpenBold, CloseBold, OpenColor, CloseColor };

struct Token {
    TokenKind kind = TokenKind::Literal;
    std::string_view raw;  // the source text, tag brackets included
    Vec4 color{1.0f};
    bool matched = false;  // a tag with its partner; unmatched tags print as raw text
};

// `raw` is a whole "<...>" with no other '<' inside.
Token classifyTag(std::string_view raw) {
    // Needs at least the two brackets. "<>" leaves an empty name, which matches nothing and ends
    // up a Literal.
    std::string_view inner = raw.substr(1, raw.size() - 2);
    if (equalsIgnoreCase(inner, "b")) return {TokenKind::OpenBold, raw};
    if (equalsIgnoreCase(inner, "/b")) return {TokenKind::CloseBold, raw};
    if (equalsIgnoreCase(inner, "/color")) return {TokenKind::CloseColor, raw};
    constexpr std::string_view kColorPrefix = "color=";
    // Strictly longer than the prefix, so "<color=>" without a value stays literal text.
    if (inner.size() > kColorPrefix.size() && equalsIgnoreCase(inner.substr(0, kColorPrefix.size()), kColorPrefix)) {
        std::string_view value = inner.substr(kColorPrefix.size());
        // Two characters at least, or a lone quote would count as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (auto c = parseColor(value)) return {TokenKind::OpenColor, raw, *c};
    }
    // Also reached by a colour tag whose value parseColor refuses; a later "</color>" then cannot
    // pair with it.
    return {TokenKind::Literal, raw};
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> out;
    size_t literalStart = 0;
    auto flushLiteral = [&](size_t end) {
        if (end > literalStart) out.push_back({TokenKind::Literal, text.substr(literalStart, end - literalStart)});
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // A '<' with no '>' before the next '<' is just a character ("a < b"). Looking for the '>' only up
        // to the next '<' keeps a run of stray '<' linear instead of quadratic.
        size_t reopen = text.find('<', i + 1);
        size_t searchEnd = reopen == std::string_view::npos ? text.size() : reopen;
        size_t rel = text.substr(i + 1, searchEnd - (i + 1)).find('>');
        if (rel == std::string_view::npos) {
            // Skips to the next '<' or the end. literalStart stays put, so the passed characters
            // remain part of the current literal.
            i = searchEnd;
            continue;
        }
        size_t close = i + 1 + rel;
        Token tag = classifyTag(text.substr(i, close - i + 1));
        if (tag.kind != TokenKind::Literal) {
            flushLiteral(i);
            out.push_back(tag);
            literalStart = close + 1;
        }
        // A refused tag is stepped over without a flush: "a<i>b" comes out as one literal, not
        // three.
        i = close + 1;
    }
    flushLiteral(text.size());
    return out;
}

// Pairs each closing tag with the innermost open tag when it is of the same kind.
void matchTags(std::vector<Token>& tokens) {
    // Indices of the opening tags still waiting for a partner, innermost last.
    std::vector<size_t> open;
    for (size_t k = 0; k < tokens.size(); ++k) {
        TokenKind kind = tokens[k].kind;
        if (kind == TokenKind::OpenBold || kind == TokenKind::OpenColor) {
            open.push_back(k);
            continue;
        }
        TokenKind wanted = kind == TokenKind::CloseBold    ? TokenKind::OpenBold
                           : kind == TokenKind::CloseColor ? TokenKind::OpenColor
                                                           : TokenKind::Literal;
        // A closing tag of the wrong kind is skipped and leaves the stack alone. In
        // "<b>x<color=red>y</b>z</color>" the "</b>" meets the colour on top and stays unmatched;
        // "</color>" then pairs, giving "<b>x" in the base colour and "y</b>z" in red.
        if (wanted == TokenKind::Literal || open.empty() || tokens[open.back()].kind != wanted) continue;
        tokens[open.back()].matched = true;
        tokens[k].matched = true;
        open.pop_back();
    }
}

}  // namespace

std::optional<Vec4> parseColor(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        std::string_view hex = value.substr(1);
        // Shorthand such as #f00 is refused. Eight digits of four bits fill the 32-bit value
        // exactly.
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : hex) {
            int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        // Six digits mean opaque: #ff8000 becomes 0xff8000ff.
        if (hex.size() == 6) v = (v << 8) | 0xffu;
        return fromRgba(v);
    }
    for (const NamedColor& named : kNamedColors)
        if (equalsIgnoreCase(value, named.name)) return fromRgba(named.rgba);
    return std::nullopt;
}

std::vector<TextRun> parseRichText(std::string_view text, const Vec4& baseColor) {
    std::vector<Token> tokens = tokenize(text);
    matchTags(tokens);

    std::vector<TextRun> runs;
    int boldDepth = 0;
    // The last entry is the current colour; closing a tag brings back the one around it.
    std::vector<Vec4> colors;
    auto append = [&](std::string_view part) {
        if (part.empty()) return;
        // An inner colour replaces the outer one, alpha included; only the base alpha multiplies
        // in. A tag alpha of 0.5 with a base alpha of 0.5 draws at 0.25.
        Vec4 color = colors.empty() ? baseColor : Vec4(Vec3(colors.back()), colors.back().w * baseColor.w);
        bool bold = boldDepth > 0;
        // Joins what the tokens split without a change of style, such as an unmatched tag and the
        // text around it.
        if (!runs.empty() && runs.back().bold == bold && runs.back().color == color)
            runs.back().text += part;
        else
            runs.push_back({std::string(part), color, bold});
    };
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Literal || !t.matched) {
            append(t.raw);
            continue;
        }
        switch (t.kind) {
            case TokenKind::OpenBold: ++boldDepth; break;
            case TokenKind::CloseBold: --boldDepth; break;
            case TokenKind::OpenColor: colors.push_back(t.color); break;
            case TokenKind::CloseColor: colors.pop_back(); break;
            case TokenKind::Literal: break;
        }
    }
    return runs;
}

}  // namespace engine
