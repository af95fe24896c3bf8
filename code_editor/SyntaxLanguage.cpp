/*
 * Describes C++ and HLSL for the colouring pass: their word lists and a way to find tokens. C++
 * gets a hand-written tokenizer, in which tokenizeCpp skips blanks and tries the scan functions in
 * turn; HLSL gets regular-expression rules, kept here as text. Neither tells a keyword from
 * another name: both report IdentifierText, and classifyIdentifier looks the word up afterwards.
 * The scan functions share one contract: p must lie before end, and tokenEnd is written only on
 * success.
 */
#include "code_editor/SyntaxLanguage.h"

#include <initializer_list>
#include <string_view>

namespace velloran {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isBinaryDigit(char c) { return c == '0' || c == '1'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isIdentifierStart(char c) { return isLetter(c) || c == '_'; }
bool isIdentifierChar(char c) { return isIdentifierStart(c) || isDigit(c); }

// Returns p itself when the first character is not accepted, which is how scanNumber notices that
// digits are missing. An empty range is allowed, so p may equal end.
const char* skipWhile(const char* p, const char* end, bool (*accept)(char)) {
    while (p < end && accept(*p)) ++p;
    return p;
}

// A backslash keeps the character after it inside the string, so "\"" and "\\" both close.
bool scanString(const char* p, const char* end, const char*& tokenEnd) {
    if (*p != '"') return false;
    for (const char* q = p + 1; q < end; ++q) {
        if (*q == '\\' && q + 1 < end) {
            ++q;
        } else if (*q == '"') {
            tokenEnd = q + 1;
            return true;
        }
    }
    // A string without its closing quote on this line is no token. No later test in tokenizeCpp
    // accepts a quote, so that returns false and colorizeLine moves on by one byte unless a token
    // rule matches.
    return false;
}

// Takes exactly one byte between the quotes, or a backslash and one byte: 'a' is three bytes long
// and '\n' four. In '\'' the step after the backslash passes the middle quote, so the third one
// closes. A bare '' fails, as its second quote is taken for the content.
bool scanCharLiteral(const char* p, const char* end, const char*& tokenEnd) {
    if (*p != '\'') return false;
    const char* q = p + 1;
    if (q < end && *q == '\\') ++q;
    if (q >= end) return false;
    ++q;
    if (q >= end || *q != '\'') return false;
    tokenEnd = q + 1;
    return true;
}

bool scanIdentifier(const char* p, const char* end, const char*& tokenEnd) {
    if (!isIdentifierStart(*p)) return false;
    tokenEnd = skipWhile(p + 1, end, isIdentifierChar);
    return true;
}

bool isIntegerSuffix(char c) { return c == 'l' || c == 'L' || c == 'u' || c == 'U'; }

// Reads an optional sign, the digits, then a fraction or a hex or binary part, an exponent and a
// suffix. "-2.5e+3f" is taken as the sign, 2, .5, e+3 and f, all one token. A lone "+" or "."
// returns false, which leaves it for the punctuation test.
bool scanNumber(const char* p, const char* end, const char*& tokenEnd) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* integerEnd = skipWhile(q, end, isDigit);
    const bool hasIntegerDigits = integerEnd > q;
    q = integerEnd;
    bool isFloat = false;
    bool isRadix = false;
    if (q < end && *q == '.') {
        // Digits may be missing on one side of the point but not on both: "1." and ".5" pass, "."
        // does not.
        const char* fractionEnd = skipWhile(q + 1, end, isDigit);
        if (!hasIntegerDigits && fractionEnd == q + 1) return false;
        q = fractionEnd;
        isFloat = true;
    } else if (!hasIntegerDigits) {
        return false;
    } else if (q + 1 < end && (*q == 'x' || *q == 'X') && isHexDigit(q[1])) {
        q = skipWhile(q + 1, end, isHexDigit);
        isRadix = true;
    } else if (q + 1 < end && (*q == 'b' || *q == 'B') && isBinaryDigit(q[1])) {
        q = skipWhile(q + 1, end, isBinaryDigit);
        isRadix = true;
    }
    // A number with a radix prefix takes no exponent: in "0b1e5" the token ends after the 1, and
    // "e5" is left for the next call.
    if (!isRadix && q < end && (*q == 'e' || *q == 'E')) {
        const char* digits = q + 1;
        if (digits < end && (*digits == '+' || *digits == '-')) ++digits;
        const char* exponentEnd = skipWhile(digits, end, isDigit);
        if (exponentEnd == digits) return false;
        q = exponentEnd;
        isFloat = true;
    }
    if (isFloat) {
        if (q < end && (*q == 'f' || *q == 'F')) ++q;
    } else {
        q = skipWhile(q, end, isIntegerSuffix);
    }
    tokenEnd = q;
    return true;
}

// The set has no "#", quotes, backslash, "@" or "$". Where no scan has taken such a character,
// tokenizeCpp returns false, and it stays PlainText unless a token rule matches.
bool isPunctuation(char c) {
    constexpr std::string_view punctuation = "!%&()*+,-./:;<=>?[]^{|}~";
    return c != '\0' && punctuation.find(c) != std::string_view::npos;
}

// Each name gets the same text; for colouring, classifyIdentifier asks only whether the name is
// present.
WordDeclarations builtInFunctions(std::initializer_list<const char*> names) {
    WordDeclarations words;
    for (const char* name : names) words.emplace(name, "Built-in function");
    return words;
}

SyntaxLanguage makeCppLanguage() {
    SyntaxLanguage language;
    language.name = "C++";
    // clang-format off
    language.keywords = {
        "alignas", "alignof", "and", "and_eq", "asm", "atomic_cancel", "atomic_commit",
        "atomic_noexcept", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
        "char16_t", "char32_t", "class", "compl", "concept", "const", "constexpr", "const_cast",
        "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
        "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "import",
        "inline", "int", "long", "module", "mutable", "namespace", "new", "noexcept", "not",
        "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
        "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof",
        "static", "static_assert", "static_cast", "struct", "switch", "synchronized", "template",
        "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
        "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    };
    // clang-format on
    language.knownIdentifiers = builtInFunctions({
        "abort",    "abs",     "acos",          "asin",     "atan",          "atexit",  "atof",    "atoi",    "atol",
        "ceil",     "clock",   "cosh",          "ctime",    "div",           "exit",    "fabs",    "floor",   "fmod",
        "getchar",  "getenv",  "isalnum",       "isalpha",  "isdigit",       "isgraph", "ispunct", "isspace", "isupper",
        "kbhit",    "log10",   "log2",          "log",      "memcmp",        "modf",    "pow",     "printf",  "sprintf",
        "snprintf", "putchar", "putenv",        "puts",     "rand",          "remove",  "rename",  "sinh",    "sqrt",
        "srand",    "strcat",  "strcmp",        "strerror", "time",          "tolower", "toupper", "std",     "string",
        "vector",   "map",     "unordered_map", "set",      "unordered_set", "min",     "max",
    });
    // Takes the place of token rules: colorizeLine asks the tokenizer first, and this function
    // adds no rules to fall back on.
    language.tokenizer = tokenizeCpp;
    return language;
}

// Adds the vector and matrix names of each base type: "float" gives float1 to float4 and float1x1
// to float4x4, 20 words, so the 12 bases give 240. The bare names are in the keyword list itself.
// This has to run after that list is assigned, because the assignment replaces what the set held.
void addHlslVectorAndMatrixTypes(WordSet& keywords) {
    for (const char* base : {"bool", "int", "uint", "dword", "half", "float", "double", "min16float", "min10float",
                             "min16int", "min12int", "min16uint"}) {
        for (int rows = 1; rows <= 4; ++rows) {
            keywords.insert(std::string(base) + std::to_string(rows));
            for (int columns = 1; columns <= 4; ++columns)
                keywords.insert(std::string(base) + std::to_string(rows) + "x" + std::to_string(columns));
        }
    }
}

SyntaxLanguage makeHlslLanguage() {
    SyntaxLanguage language;
    language.name = "HLSL";
    // clang-format off
    language.keywords = {
        "AppendStructuredBuffer", "asm", "asm_fragment", "BlendState", "bool", "break", "Buffer",
        "ByteAddressBuffer", "case", "cbuffer", "centroid", "class", "column_major", "compile",
        "compile_fragment", "CompileShader", "const", "continue", "ComputeShader",
        "ConsumeStructuredBuffer", "default", "DepthStencilState", "DepthStencilView", "discard",
        "do", "double", "DomainShader", "dword", "else", "export", "extern", "false", "float", "for",
        "fxgroup", "GeometryShader", "groupshared", "half", "Hullshader", "if", "in", "inline",
        "inout", "InputPatch", "int", "interface", "line", "lineadj", "linear", "LineStream",
        "matrix", "min16float", "min10float", "min16int", "min12int", "min16uint", "namespace",
        "nointerpolation", "noperspective", "NULL", "out", "OutputPatch", "packoffset", "pass",
        "pixelfragment", "PixelShader", "point", "PointStream", "precise", "RasterizerState",
        "RenderTargetView", "return", "register", "row_major", "RWBuffer", "RWByteAddressBuffer",
        "RWStructuredBuffer", "RWTexture1D", "RWTexture1DArray", "RWTexture2D", "RWTexture2DArray",
        "RWTexture3D", "sample", "sampler", "SamplerState", "SamplerComparisonState", "shared",
        "snorm", "stateblock", "stateblock_state", "static", "string", "struct", "switch",
        "StructuredBuffer", "tbuffer", "technique", "technique10", "technique11", "texture",
        "Texture1D", "Texture1DArray", "Texture2D", "Texture2DArray", "Texture2DMS",
        "Texture2DMSArray", "Texture3D", "TextureCube", "TextureCubeArray", "true", "typedef",
        "triangle", "triangleadj", "TriangleStream", "uint", "uniform", "unorm", "unsigned",
        "vector", "vertexfragment", "VertexShader", "void", "volatile", "while",
    };
    // clang-format on
    addHlslVectorAndMatrixTypes(language.keywords);
    language.knownIdentifiers = builtInFunctions({
        "abort",
        "abs",
        "acos",
        "all",
        "AllMemoryBarrier",
        "AllMemoryBarrierWithGroupSync",
        "any",
        "asdouble",
        "asfloat",
        "asin",
        "asint",
        "asuint",
        "atan",
        "atan2",
        "ceil",
        "CheckAccessFullyMapped",
        "clamp",
        "clip",
        "cos",
        "cosh",
        "countbits",
        "cross",
        "D3DCOLORtoUBYTE4",
        "ddx",
        "ddx_coarse",
        "ddx_fine",
        "ddy",
        "ddy_coarse",
        "ddy_fine",
        "degrees",
        "determinant",
        "DeviceMemoryBarrier",
        "DeviceMemoryBarrierWithGroupSync",
        "distance",
        "dot",
        "dst",
        "errorf",
        "EvaluateAttributeAtCentroid",
        "EvaluateAttributeAtSample",
        "EvaluateAttributeSnapped",
        "exp",
        "exp2",
        "f16tof32",
        "f32tof16",
        "faceforward",
        "firstbithigh",
        "firstbitlow",
        "floor",
        "fma",
        "fmod",
        "frac",
        "frexp",
        "fwidth",
        "GetRenderTargetSampleCount",
        "GetRenderTargetSamplePosition",
        "GroupMemoryBarrier",
        "GroupMemoryBarrierWithGroupSync",
        "InterlockedAdd",
        "InterlockedAnd",
        "InterlockedCompareExchange",
        "InterlockedCompareStore",
        "InterlockedExchange",
        "InterlockedMax",
        "InterlockedMin",
        "InterlockedOr",
        "InterlockedXor",
        "isfinite",
        "isinf",
        "isnan",
        "ldexp",
        "length",
        "lerp",
        "lit",
        "log",
        "log10",
        "log2",
        "mad",
        "max",
        "min",
        "modf",
        "msad4",
        "mul",
        "noise",
        "normalize",
        "pow",
        "printf",
        "radians",
        "rcp",
        "reflect",
        "refract",
        "reversebits",
        "round",
        "rsqrt",
        "saturate",
        "sign",
        "sin",
        "sincos",
        "sinh",
        "smoothstep",
        "sqrt",
        "step",
        "tan",
        "tanh",
        "tex1D",
        "tex1Dbias",
        "tex1Dgrad",
        "tex1Dlod",
        "tex1Dproj",
        "tex2D",
        "tex2Dbias",
        "tex2Dgrad",
        "tex2Dlod",
        "tex2Dproj",
        "tex3D",
        "tex3Dbias",
        "tex3Dgrad",
        "tex3Dlod",
        "tex3Dproj",
        "texCUBE",
        "texCUBEbias",
        "texCUBEgrad",
        "texCUBElod",
        "texCUBEproj",
        "transpose",
        "trunc",
    });
    // colorizeLine takes the first rule that matches at a position, not the longest match, so the
    // order matters. The string rule stands ahead of the identifier rule so that the L of L"abc"
    // goes with the string, and the number rules stand ahead of punctuation so that "-3" is one
    // token. The first rule includes leading blanks, so an indented "#if" is matched from the
    // start of the line.
    language.tokenRules = {
        {R"([ \t]*#[ \t]*[a-zA-Z_]+)", ColorSlot::PreprocessorText},
        {R"(L?\"(\\.|[^\"])*\")", ColorSlot::StringText},
        {R"(\'\\?[^\']\')", ColorSlot::CharLiteralText},
        {R"([+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?[fF]?)", ColorSlot::NumberText},
        {R"([+-]?[0-9]+[Uu]?[lL]?[lL]?)", ColorSlot::NumberText},
        {R"(0[0-7]+[Uu]?[lL]?[lL]?)", ColorSlot::NumberText},
        {R"(0[xX][0-9a-fA-F]+[uU]?[lL]?[lL]?)", ColorSlot::NumberText},
        {R"([a-zA-Z_][a-zA-Z0-9_]*)", ColorSlot::IdentifierText},
        {R"([\[\]\{\}\!\%\^\&\*\(\)\-\+\=\~\|\<\>\?\/\;\,\.])", ColorSlot::PunctuationText},
    };
    return language;
}

}  // namespace

// Blanks before a token are skipped and left outside it: for "  x1 = 5" tokenBegin is at offset 2
// and tokenEnd at 4. A false result can leave tokenBegin already moved, so the outputs count only
// with true.
bool tokenizeCpp(const char* begin, const char* end, const char*& tokenBegin, const char*& tokenEnd, ColorSlot& slot) {
    const char* p = skipWhile(begin, end, isBlank);
    if (p == end) {
        // A tail of nothing but blanks is reported as an empty token at the end, so colorizeLine
        // finishes the line at once instead of stepping blank by blank.
        tokenBegin = tokenEnd = end;
        slot = ColorSlot::PlainText;
        return true;
    }
    tokenBegin = p;
    if (scanString(p, end, tokenEnd)) {
        slot = ColorSlot::StringText;
    } else if (scanCharLiteral(p, end, tokenEnd)) {
        slot = ColorSlot::CharLiteralText;
    } else if (scanIdentifier(p, end, tokenEnd)) {
        slot = ColorSlot::IdentifierText;
    } else if (scanNumber(p, end, tokenEnd)) {
        // scanNumber comes before the punctuation test because both accept a sign or a point. In
        // "a+1" the "+1" is therefore one number, while in "a + b" the plus falls through to
        // punctuation.
        slot = ColorSlot::NumberText;
    } else if (isPunctuation(*p)) {
        tokenEnd = p + 1;
        slot = ColorSlot::PunctuationText;
    } else {
        return false;
    }
    return true;
}

// Built on the first call and shared after that; a function-local static is initialised once even
// if several threads arrive together. It lives until the program exits, so a CommentScanner can
// keep its reference to it.
const SyntaxLanguage& SyntaxLanguage::CppLanguage() {
    static const SyntaxLanguage language = makeCppLanguage();
    return language;
}

// Works as CppLanguage does. The regular expressions in it are still plain text, so an invalid one
// shows up in compileTokenRules and not here.
const SyntaxLanguage& SyntaxLanguage::HlslLanguage() {
    static const SyntaxLanguage language = makeHlslLanguage();
    return language;
}

}  // namespace velloran
