#include "scl/XmlReader.h"

#include "platform/Gbk.h"
#include "platform/Text.h"
#include "scl/DocInfo.h"
#include "scl/SclScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace scl {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsUri = "http://www.w3.org/2000/xmlns/";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStart(std::uint32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(std::uint32_t c) {
    if (c < 0x80)
        return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
    return IsNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A general entity every document has.
bool Predefined(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

// Bytes a run of text or of an attribute value stops at: markup, references, "]", control
// characters, and in UTF-8 the lead byte of U+FFFE and U+FFFF (the only characters of valid UTF-8
// XML does not allow); in GBK-family text every byte outside ASCII is a character XML allows.
enum : std::uint8_t { kPlain = 0, kStop = 1, kQuote = 2 };
struct StopTable {
    std::uint8_t text[256] = {}, textGbk[256] = {};
    constexpr StopTable() {
        for (int c = 0; c < 0x20; ++c)
            text[c] = textGbk[c] = c == '\t' || c == '\n' || c == '\r' ? kPlain : kStop;
        for (const unsigned char c : {'<', '&', ']'})
            text[c] = textGbk[c] = kStop;
        for (const unsigned char c : {'"', '\''})
            text[c] = textGbk[c] = kQuote;
        text[0xEF] = kStop;
        // A GBK character is read whole: its second byte may look like "]".
        for (int c = 0x81; c < 0xFF; ++c)
            textGbk[c] = kStop;
    }
};
constexpr StopTable kStops;

// ASCII letters, digits and "_-." (a name's bytes, besides ':' and those outside ASCII), for every
// byte value: a name's ASCII bytes are told by one look-up, and only the bytes from 0x80 on are
// decoded and judged by the full rules.
struct NameTable {
    bool start[256] = {}, part[256] = {}, blank[256] = {};
    constexpr NameTable() {
        for (int c = 0; c < 128; ++c) {
            start[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            part[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
            blank[c] = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }
    }
};
constexpr NameTable kNames;

// The bytes of a value handed out as written, which the short reading of an attribute passes:
// printable ASCII other than "<", "&" and the quotes (a value that holds the other quote is left to
// the full reading), and in UTF-8 every byte from 0x80 on but the lead byte 0xEF (the bytes are
// valid UTF-8, and only U+FFFE and U+FFFF, led by 0xEF, are characters XML does not allow; in
// GBK-family text the bytes outside ASCII are converted).
struct PlainTable {
    bool utf8[256] = {}, gbk[256] = {};
    constexpr PlainTable() {
        for (int c = 0x20; c < 0x80; ++c)
            utf8[c] = gbk[c] = c != '<' && c != '&' && c != '"' && c != '\'';
        for (int c = 0x80; c < 0x100; ++c)
            utf8[c] = c != 0xEF;
    }
};
constexpr PlainTable kPlainBytes;

// The first byte at or after from in [from, n) that stops a run of text (quoted: of an attribute
// value) as the table stops says (kStop, and kQuote when quoted); n when there is none. Where the
// processor allows, sixteen bytes are judged at a time: a block without a byte below 0x20 other
// than a blank, from 0x80 on, '<', '&', ']' or (quoted) a quote is passed whole; in a block with
// one, the bytes from it on are looked up one at a time.
template <bool Quoted>
std::size_t RunEnd(const char* d, std::size_t n, std::size_t from, const std::uint8_t* stops) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r'), lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'),
                  bracket = _mm_set1_epi8(']'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // Signed: the bytes from 0x80 on are below 0x20 too.
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
        __m128i hit = _mm_andnot_si128(blank, _mm_cmplt_epi8(v, below));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                             _mm_cmpeq_epi8(v, bracket)));
        if constexpr (Quoted)
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask == 0) {
            i += 16;
            continue;
        }
        const std::size_t end = i + 16;
        i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        for (; i < end; ++i) {
            const std::uint8_t s = stops[static_cast<unsigned char>(d[i])];
            if (s == kStop || (Quoted && s == kQuote))
                return i;
        }
    }
#endif
    for (; i < n; ++i) {
        const std::uint8_t s = stops[static_cast<unsigned char>(d[i])];
        if (s == kStop || (Quoted && s == kQuote))
            return i;
    }
    return n;
}

// RunEnd, the first sixteen bytes looked up one at a time: most runs are short (a number, a name
// between tags), and a loop predicted to go on lets the processor read ahead, where an end computed
// from a block's bits would hold the next read up. Longer runs are passed by blocks.
template <bool Quoted>
std::size_t ShortRunEnd(const char* d, std::size_t n, std::size_t from, const std::uint8_t* stops) {
    const std::size_t first = std::min(n, from + 16);
    for (std::size_t i = from; i < first; ++i) {
        const std::uint8_t s = stops[static_cast<unsigned char>(d[i])];
        if (s == kStop || (Quoted && s == kQuote))
            return i;
    }
    return first < n ? RunEnd<Quoted>(d, n, first, stops) : n;
}

} // namespace

// Hidden: its calls stay inside the library, so that they are inlined and made without indirection.
class __attribute__((visibility("hidden"))) CXmlReader::CScanner {
public:
    using Event = CXmlReader::Event;

    CScanner(std::string_view bytes, bool gbk)
        : d_(bytes.data()), n_(bytes.size()), gbk_(gbk), stops_(gbk ? kStops.textGbk : kStops.text),
          plain_(gbk ? kPlainBytes.gbk : kPlainBytes.utf8) {
        const void* last = n_ > 0 ? memrchr(d_, '<', n_) : nullptr;
        guard_ = last ? static_cast<std::size_t>(static_cast<const char*>(last) - d_) : 0;
    }

    // Reads one element as a child of the root of a document of context.
    void BeginElement(const XmlContext& context) {
        element_ = true;
        context_ = context;
        for (const auto& [prefix, uri] : context_.bindings)
            bindings_.push_back({prefix, uri});
        state_ = State::Content;
        if (p_ >= n_ || d_[p_] != '<')
            Failed(p_, "标记的写法不正确");
    }

    // Mostly in the root's content, nothing to unbind: a jump to Content, the rest out of the way.
    Event Next() {
        if (popTo_ != npos) {
            // The bindings of the empty element of the last event go out of scope.
            if (bindings_.size() != popTo_)
                DropBindings();
            popTo_ = npos;
        }
        if (state_ == State::Content) [[likely]]
            return Content();
        return NextOutOfContent();
    }

    [[gnu::noinline, gnu::cold]] void DropBindings() { bindings_.resize(popTo_); }

    [[gnu::noinline]] Event NextOutOfContent() {
        switch (state_) {
        case State::Prolog:
            if (!Prolog())
                return Failed();
            state_ = State::Content;
            return Content();
        case State::Content:
            return Content();
        case State::Epilog:
            return Epilog();
        case State::Done:
            return Event::Done;
        case State::Failed:
            break;
        }
        return Event::Fault;
    }

    Event SkipElement() {
        if (state_ == State::Failed)
            return Event::Fault;
        if (empty_)
            return Event::End;
        return Quietly(depth_);
    }

    Event Finish() {
        Event e = Event::Fault;
        do
            e = Quietly(0);
        while (e == Event::Start || e == Event::End);
        return e;
    }

    // The events up to the end tag at depth stop (or the end of the root), the texts and the tags
    // between passed over without being given.
    Event Quietly(std::size_t stop) {
        const bool report = reportText_;
        reportText_ = false;
        quiet_ = true;
        stopDepth_ = stop;
        const Event e = Next();
        quiet_ = false;
        reportText_ = report;
        return e;
    }

    void SetTextReported(bool reported) { reportText_ = reported; }
    void SetRootContext(XmlContext* root) { root_ = root; }

    std::string_view Name() const { return name_; }
    std::size_t Depth() const { return depth_; }
    bool IsEmpty() const { return empty_; }
    // Where the three above are held, for as long as the scanner lives.
    const std::string_view& NameHeld() const { return name_; }
    const std::size_t& DepthHeld() const { return depth_; }
    const bool& EmptyHeld() const { return empty_; }
    const std::vector<XmlAttribute>& Attributes() const { return attributes_; }
    std::string_view Text() const { return text_; }
    bool IsCData() const { return cdata_; }
    std::size_t Position() const { return p_; }
    bool HasDocumentType() const { return doctype_; }
    const XmlFault& Fault() const { return fault_; }
    bool Gbk() const { return gbk_; }

    bool NamespaceOf(std::string_view prefix, std::string_view& uri) const {
        if (Bound(prefix, uri))
            return true;
        uri = {};
        return prefix.empty();
    }

    XmlReadCounts Counts() const {
        XmlReadCounts counts;
        counts.peakDepth = peakDepth_;
        counts.peakAttributes = peakAttributes_;
        counts.peakBindings = peakBindings_;
        std::size_t held = open_.capacity() * sizeof(Open) + bindings_.capacity() * sizeof(Binding) +
                           attributes_.capacity() * sizeof(XmlAttribute) +
                           expanded_.capacity() * sizeof(Expanded) +
                           entities_.capacity() * sizeof(std::string);
        for (const std::string& e : entities_)
            held += e.capacity();
        for (const std::string& e : context_.entities)
            held += e.capacity() + sizeof(std::string);
        for (const auto& [prefix, uri] : context_.bindings)
            held += prefix.capacity() + uri.capacity() + 2 * sizeof(std::string);
        counts.heldBytes = held;
        return counts;
    }

private:
    enum class State : std::uint8_t { Prolog, Content, Epilog, Done, Failed };
    struct Binding {
        std::string_view prefix, uri;
    };
    struct Open {
        std::size_t name, length; // of the element's name
        std::size_t bindings;     // the bindings in scope outside it
    };
    using Attribute = XmlAttribute;

    Event Failed() {
        state_ = State::Failed;
        return Event::Fault;
    }
    Event Failed(std::size_t at, std::string what, bool content = false) {
        Fail(at, std::move(what), content);
        return Failed();
    }
    // A fault told by a text as written: its text made out of line, so that the paths that find
    // none hold no text.
    [[gnu::noinline, gnu::cold]] Event Failed(std::size_t at, const char* what) {
        return Failed(at, std::string(what));
    }
    [[gnu::noinline, gnu::cold]] XmlFault Fail(std::size_t at, const char* what) {
        return Fail(at, std::string(what));
    }
    // The fault of an attribute whose name the tag gave before.
    static std::string DuplicateAttribute(std::string_view name) {
        return "属性(" + std::string(name) + ")重复";
    }
    XmlFault Fail(std::size_t at, std::string what, bool content = false) {
        fault_.at = std::min(at, n_);
        fault_.what = std::move(what);
        fault_.content = content;
        return fault_;
    }

    // Whether the length bytes at a and at b are the same; room: the bytes readable from a, and
    // from b, which is before a in the document. A name of up to eight bytes (most are) is compared
    // in one word read from each, without a call.
    static bool SameShortBytes(const char* a, const char* b, std::size_t length, std::size_t room) {
        if constexpr (std::endian::native == std::endian::little) {
            if (length <= 8 && room >= 8) {
                std::uint64_t x = 0, y = 0;
                std::memcpy(&x, a, 8);
                std::memcpy(&y, b, 8);
                const std::uint64_t mask =
                    length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
                return ((x ^ y) & mask) == 0;
            }
        }
        return std::memcmp(a, b, length) == 0;
    }

    bool Ahead(std::string_view text) const {
        return n_ - p_ >= text.size() && std::memcmp(d_ + p_, text.data(), text.size()) == 0;
    }

    // The character at at and its length in bytes (0 at the end).
    std::uint32_t CharAt(std::size_t at, std::size_t& length) const {
        if (at >= n_) {
            length = 0;
            return 0;
        }
        const auto b = static_cast<unsigned char>(d_[at]);
        if (b < 0x80) {
            length = 1;
            return b;
        }
        if (gbk_) {
            // A GBK-family character: two bytes, or four in GB18030 (a digit second).
            length = at + 1 < n_ && d_[at + 1] >= '0' && d_[at + 1] <= '9' ? 4 : 2;
            length = std::min(length, n_ - at);
            return 0x4E00;
        }
        std::uint32_t c = 0;
        length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        length = std::min(length, n_ - at);
        c = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(d_[at + k]) & 0x3F);
        return c;
    }

    // Checks the characters of [from, to) are ones XML allows.
    bool Chars(std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to;) {
            const auto b = static_cast<unsigned char>(d_[at]);
            if (b >= 0x20 && b < 0x80) {
                ++at;
                continue;
            }
            std::size_t length = 0;
            const std::uint32_t c = CharAt(at, length);
            if (!IsXmlChar(c)) {
                Fail(at, platform::StrFormat("文字含有XML不允许的字符U+%04X", static_cast<unsigned>(c)),
                     true);
                return false;
            }
            at += length;
        }
        return true;
    }

    bool SkipSpace() {
        const std::size_t from = p_;
        std::size_t q = from;
        while (q < n_ && IsSpace(d_[q]))
            ++q;
        p_ = q;
        return q > from;
    }

    // A name at p_ (names of the document type, entities and instructions: colons allowed).
    bool Name(std::string_view& name) {
        std::size_t length = 0;
        const std::size_t from = p_;
        std::size_t q = from, colons = 0, colon = npos;
        std::uint32_t c = 0;
        if (q < n_ && kNames.start[static_cast<unsigned char>(d_[q])]) {
            ++q;
        } else {
            c = CharAt(q, length);
            if (!(IsNameStart(c) || c == ':'))
                return false;
            colons = c == ':' ? 1 : 0;
            colon = c == ':' ? 0 : npos;
            q += length;
        }
        for (;;) {
            while (q < n_ && kNames.part[static_cast<unsigned char>(d_[q])])
                ++q;
            if (q >= n_)
                break;
            const auto b = static_cast<unsigned char>(d_[q]);
            if (b == ':') {
                if (colons++ == 0)
                    colon = q - from;
                ++q;
                continue;
            }
            if (b < 0x80)
                break;
            c = CharAt(q, length);
            if (!IsNameChar(c))
                break;
            q += length;
        }
        p_ = q;
        colons_ = colons;
        colon_ = colon;
        name = std::string_view(d_ + from, q - from);
        return true;
    }

    // A qualified name at p_: a local name, or a prefix, one colon and a local name.
    bool QName(std::string_view& name) {
        const std::size_t from = p_;
        if (!Name(name)) {
            Fail(from, "标记的写法不正确");
            return false;
        }
        const std::size_t colon = colon_;
        if (colon != npos &&
            (colon == 0 || colon + 1 == name.size() || colons_ > 1 || !IsNameStartAt(from + colon + 1))) {
            Fail(from, "名称(" + std::string(name) + ")不是有效的带前缀的名称");
            return false;
        }
        return true;
    }

    bool IsNameStartAt(std::size_t at) const {
        std::size_t length = 0;
        return IsNameStart(CharAt(at, length));
    }

    // A reference at p_ ('&'), in text or an attribute value.
    bool Reference() {
        const std::size_t at = p_;
        ++p_;
        if (p_ < n_ && d_[p_] == '#') {
            ++p_;
            const bool hex = p_ < n_ && d_[p_] == 'x';
            if (hex)
                ++p_;
            std::uint64_t value = 0;
            const std::size_t digits = p_;
            while (p_ < n_ && p_ - digits < 16) {
                const char c = d_[p_];
                int v = -1;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                if (v < 0)
                    break;
                value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(v);
                ++p_;
            }
            if (p_ == digits || p_ >= n_ || d_[p_] != ';') {
                Fail(at, "字符引用的写法不正确");
                return false;
            }
            ++p_;
            if (value > 0x10FFFF || !IsXmlChar(static_cast<std::uint32_t>(value))) {
                Fail(at, "字符引用不是XML允许的字符", true);
                return false;
            }
            return true;
        }
        std::string_view name;
        if (!Name(name) || p_ >= n_ || d_[p_] != ';') {
            Fail(at, "&不是实体或字符引用的开头，应写作&amp;");
            return false;
        }
        ++p_;
        if (Predefined(name) || context_.undeclaredEntitiesAllowed ||
            std::find(context_.entities.begin(), context_.entities.end(), name) != context_.entities.end())
            return true;
        Fail(at, "引用了未声明的实体&" + std::string(name) + ";");
        return false;
    }

    // A quoted attribute value at p_, its bytes as written in value.
    bool Value(std::string_view& value) {
        if (p_ >= n_ || (d_[p_] != '"' && d_[p_] != '\'')) {
            Fail(p_, "属性值应写在引号中");
            return false;
        }
        const char quote = d_[p_++];
        const std::size_t from = p_;
        for (;;) {
            std::size_t run = p_;
            for (;;) {
                run = ShortRunEnd<true>(d_, n_, run, stops_);
                if (run >= n_ || d_[run] == quote || d_[run] == '<' || d_[run] == '&')
                    break;
                // "]", the other quote, a control character or a character to decode.
                std::size_t length = 0;
                const std::uint32_t c = CharAt(run, length);
                if (!IsXmlChar(c)) {
                    Fail(run, platform::StrFormat("文字含有XML不允许的字符U+%04X", static_cast<unsigned>(c)),
                         true);
                    return false;
                }
                run += length;
            }
            p_ = run;
            if (p_ >= n_) {
                Fail(p_, "属性值没有结束");
                return false;
            }
            if (d_[p_] == quote)
                break;
            if (d_[p_] == '<') {
                Fail(p_, "属性值中不能有<");
                return false;
            }
            if (!Reference())
                return false;
        }
        value = std::string_view(d_ + from, p_ - from);
        ++p_;
        return true;
    }

    // Comments, instructions and blanks at p_.
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (Ahead("<!--")) {
                if (!Comment())
                    return false;
            } else if (Ahead("<?")) {
                if (!Instruction())
                    return false;
            } else {
                return true;
            }
        }
    }

    bool Comment() {
        const std::size_t at = p_;
        p_ += 4;
        for (;;) {
            const void* dash = p_ < n_ ? std::memchr(d_ + p_, '-', n_ - p_) : nullptr;
            if (!dash) {
                Fail(at, "注释没有结束");
                return false;
            }
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(dash) - d_);
            if (!Chars(p_, k))
                return false;
            p_ = k + 1;
            if (p_ < n_ && d_[p_] == '-') {
                if (p_ + 1 < n_ && d_[p_ + 1] == '>') {
                    p_ += 2;
                    return true;
                }
                Fail(k, "注释中不能有--");
                return false;
            }
        }
    }

    bool Instruction() {
        const std::size_t at = p_;
        p_ += 2;
        std::string_view target;
        if (!Name(target)) {
            Fail(at, "处理指令的写法不正确");
            return false;
        }
        if (target.size() == 3 && platform::EqualsNoCase(target, "xml")) {
            Fail(at, "XML声明只能在文件开头");
            return false;
        }
        if (target.find(':') != npos) {
            Fail(at, "处理指令的名称不能有冒号");
            return false;
        }
        if (Ahead("?>")) {
            p_ += 2;
            return true;
        }
        if (!SkipSpace()) {
            Fail(p_, "处理指令的写法不正确");
            return false;
        }
        for (;;) {
            const void* q = p_ < n_ ? std::memchr(d_ + p_, '?', n_ - p_) : nullptr;
            if (!q) {
                Fail(at, "处理指令没有结束");
                return false;
            }
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(q) - d_);
            if (!Chars(p_, k))
                return false;
            p_ = k + 1;
            if (p_ < n_ && d_[p_] == '>') {
                ++p_;
                return true;
            }
        }
    }

    // The XML declaration at the start: version, then encoding and standalone when given.
    bool XmlDecl() {
        const std::size_t at = p_;
        p_ += 5;
        const auto pseudo = [&](std::string_view name, std::string_view& value) {
            const std::size_t save = p_;
            if (!SkipSpace() || !Ahead(name)) {
                p_ = save;
                return false;
            }
            p_ += name.size();
            SkipSpace();
            if (p_ >= n_ || d_[p_] != '=')
                return Fail(p_, "XML声明的写法不正确"), false;
            ++p_;
            SkipSpace();
            if (p_ >= n_ || (d_[p_] != '"' && d_[p_] != '\''))
                return Fail(p_, "XML声明的写法不正确"), false;
            const char quote = d_[p_++];
            const std::size_t from = p_;
            while (p_ < n_ && d_[p_] != quote)
                ++p_;
            if (p_ >= n_)
                return Fail(at, "XML声明没有结束"), false;
            value = std::string_view(d_ + from, p_ - from);
            ++p_;
            return true;
        };
        std::string_view version, encoding, standalone;
        // The version's characters as the first editions of XML allowed them (expat's rule).
        if (!pseudo("version", version) ||
            version.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.:-") !=
                npos) {
            if (!fault_)
                Fail(at, "XML声明的版本不正确");
            return false;
        }
        if (pseudo("encoding", encoding)) {
            const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
            bool ok = !encoding.empty() && letter(encoding[0]);
            for (const char c : encoding)
                ok = ok && (letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-');
            if (!ok)
                return Fail(at, "XML声明的编码名称不正确"), false;
        } else if (fault_) {
            return false;
        }
        if (pseudo("standalone", standalone)) {
            if (standalone != "yes" && standalone != "no")
                return Fail(at, "XML声明的standalone不正确"), false;
            standalone_ = standalone == "yes";
        } else if (fault_) {
            return false;
        }
        SkipSpace();
        if (!Ahead("?>"))
            return Fail(p_, "XML声明的写法不正确"), false;
        p_ += 2;
        return true;
    }

    // An external identifier at p_ when one is written; false only on a fault.
    bool ExternalId(bool& found) {
        found = false;
        const bool system = Ahead("SYSTEM"), pub = Ahead("PUBLIC");
        if (!system && !pub)
            return true;
        found = true;
        p_ += 6;
        for (int literals = pub ? 2 : 1; literals > 0; --literals) {
            if (!SkipSpace() || p_ >= n_ || (d_[p_] != '"' && d_[p_] != '\''))
                return Fail(p_, "文档类型的写法不正确"), false;
            const char quote = d_[p_++];
            const std::size_t from = p_;
            while (p_ < n_ && d_[p_] != quote)
                ++p_;
            if (p_ >= n_ || !Chars(from, p_))
                return fault_ ? false : (Fail(from, "文档类型没有结束"), false);
            ++p_;
        }
        return true;
    }

    // The document type: its name, external identifier and internal subset, whose entity
    // declarations are noted; other declarations are followed to their end.
    bool Doctype() {
        const std::size_t at = p_;
        p_ += 9;
        std::string_view name;
        if (!SkipSpace() || !Name(name))
            return Fail(at, "文档类型的写法不正确"), false;
        const std::size_t save = p_;
        bool external = false;
        if (SkipSpace()) {
            if (!ExternalId(external))
                return false;
            if (!external)
                p_ = save;
        }
        SkipSpace();
        bool parameterReferences = false;
        if (p_ < n_ && d_[p_] == '[') {
            ++p_;
            for (;;) {
                SkipSpace();
                if (p_ >= n_)
                    return Fail(at, "文档类型没有结束"), false;
                if (d_[p_] == ']') {
                    ++p_;
                    break;
                }
                if (d_[p_] == '%') {
                    ++p_;
                    std::string_view pe;
                    if (!Name(pe) || p_ >= n_ || d_[p_] != ';')
                        return Fail(p_, "文档类型的写法不正确"), false;
                    ++p_;
                    parameterReferences = true;
                    continue;
                }
                if (Ahead("<!--")) {
                    if (!Comment())
                        return false;
                    continue;
                }
                if (Ahead("<?")) {
                    if (!Instruction())
                        return false;
                    continue;
                }
                if (!Ahead("<!"))
                    return Fail(p_, "文档类型的写法不正确"), false;
                const bool entity = Ahead("<!ENTITY");
                const std::size_t decl = p_;
                p_ += 2;
                if (entity) {
                    p_ += 6;
                    if (!SkipSpace())
                        return Fail(decl, "实体声明的写法不正确"), false;
                    bool parameter = false;
                    if (p_ < n_ && d_[p_] == '%') {
                        ++p_;
                        parameter = true;
                        if (!SkipSpace())
                            return Fail(decl, "实体声明的写法不正确"), false;
                    }
                    std::string_view entityName;
                    if (!Name(entityName))
                        return Fail(decl, "实体声明的写法不正确"), false;
                    if (!parameter)
                        entities_.emplace_back(entityName);
                }
                // To the declaration's end, past quoted literals.
                for (;;) {
                    if (p_ >= n_)
                        return Fail(decl, "文档类型没有结束"), false;
                    const char c = d_[p_];
                    if (c == '>') {
                        ++p_;
                        break;
                    }
                    if (c == '"' || c == '\'') {
                        const std::size_t from = ++p_;
                        while (p_ < n_ && d_[p_] != c)
                            ++p_;
                        if (p_ >= n_ || !Chars(from, p_))
                            return fault_ ? false : (Fail(decl, "文档类型没有结束"), false);
                    } else if (c == '<') {
                        return Fail(p_, "文档类型的写法不正确"), false;
                    }
                    ++p_;
                }
            }
            SkipSpace();
        }
        if (p_ >= n_ || d_[p_] != '>')
            return Fail(p_, "文档类型的写法不正确"), false;
        ++p_;
        context_.entities = entities_;
        context_.undeclaredEntitiesAllowed = (external || parameterReferences) && !standalone_;
        return true;
    }

    // The namespace URI bound to prefix in scope; false when none is.
    bool Bound(std::string_view prefix, std::string_view& uri) const {
        if (prefix == "xml") {
            uri = kXmlUri;
            return true;
        }
        for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
            if (b->prefix == prefix) {
                uri = b->uri;
                return true;
            }
        return false;
    }

    // A start tag at p_: its name, attributes and namespace declarations. empty: it ends with "/>".
    // Whether two names are equal, most unequal ones told by their length and first two bytes
    // without a call to compare them whole.
    static bool SameName(std::string_view a, std::string_view b) {
        return a.size() == b.size() && (a.size() < 2 || (a[0] == b[0] && a[1] == b[1])) && a == b;
    }

    // One of 64 classes of a name: equal names are of one class. Its length and first, second
    // and last bytes: names of one length told apart only past their first byte (as "doName" and
    // "daName") are mostly of two classes.
    static unsigned NameSignature(std::string_view name) {
        if (name.empty())
            return 0;
        const auto second = static_cast<unsigned char>(name[name.size() > 1 ? 1 : 0]);
        return (static_cast<unsigned>(name.size()) * 7u + static_cast<unsigned char>(name.front()) * 3u +
                second * 11u + static_cast<unsigned char>(name.back())) &
               63u;
    }

    // The first of count names (name(i)) equal to one before it (same(k, j)), or npos. A name is
    // compared with the ones before it only when one of them is of its class (NameSignature): most
    // tags compare none.
    template <class NameOf, class Same>
    static std::size_t FirstRepeated(std::size_t count, const NameOf& name, const Same& same) {
        std::uint64_t seen = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t bit = std::uint64_t{1} << NameSignature(name(k));
            const bool compare = (seen & bit) != 0;
            seen |= bit;
            if (!compare)
                continue;
            for (std::size_t j = 0; j < k; ++j)
                if (same(k, j))
                    return k;
        }
        return npos;
    }

    // The first byte at or after q that table does not have: guarded, one is known to stand before
    // the end of the bytes, and they are looked up two at a time (the second only read when the
    // first is in the table, so before that byte); otherwise up to n, where n is returned.
    template <bool Guarded>
    static std::size_t Pass(const char* d, std::size_t q, std::size_t n, const bool* table) {
        if constexpr (Guarded) {
            for (;; q += 2) {
                if (!table[static_cast<unsigned char>(d[q])])
                    return q;
                if (!table[static_cast<unsigned char>(d[q + 1])])
                    return q + 1;
            }
        } else {
            while (q < n && table[static_cast<unsigned char>(d[q])])
                ++q;
            return q;
        }
    }

    // One of 64 classes of a name of length bytes at s, equal names of one class: its first four
    // bytes (fewer in a shorter name) mixed by a multiply. The names of one tag mostly differ in
    // them ("ldInst", "lnInst", "doName", "daName"). The four bytes from s are readable (the name
    // of an attribute taken whole is followed by "=" and two quotes).
    static unsigned ShortNameSignature(const char* s, std::size_t length) {
        std::uint32_t head = 0;
        std::memcpy(&head, s, 4);
        if (length < 4) {
            if constexpr (std::endian::native == std::endian::little)
                head &= 0xFFFFFFFFu >> (8 * (4 - length));
            else
                head &= 0xFFFFFFFFu << (8 * (4 - length));
        }
        return (head * 0x9E3779B1u) >> 26;
    }

    // What a tag's attributes read so far tell of the checks after them. common: each is of the
    // common shape (PlainAttributes) and none a namespace declaration, so none is in a namespace;
    // seen: a bit for each name's class (ShortNameSignature); alike: the bits of classes met twice,
    // whose names are only then compared.
    struct AttributeClasses {
        std::uint64_t seen = 0, alike = 0;
        bool common = true;
    };

    // The attributes of the common shape from p_ on taken whole, one after another: each a blank
    // or more, an ASCII name without a colon, "=" (blanks around it allowed) and a value handed
    // out as written (kPlainBytes), or (Gbk: the bytes are GBK-family text) one that only differs
    // by its characters outside ASCII; their names noted in classes. p_ is left after the last one
    // taken, at the blanks before any other, which the full reading judges. The bytes are read by
    // table: names and values are short. Its own function, so that what it holds stays in
    // registers. Guarded: see StartTag.
    template <bool Guarded, bool Gbk>
    [[gnu::noinline, gnu::flatten]] void PlainAttributes(AttributeClasses& classes) {
        const char* d = d_;
        const std::size_t n = n_;
        const bool* plain = plain_;
        std::size_t p = p_;
        std::uint64_t seen = classes.seen, alike = classes.alike;
        for (;;) {
            // Mostly one space before the name, and "=" and the quote right after it; otherwise the
            // blanks are passed.
            std::size_t at = p + 1;
            if ((!Guarded && at >= n) || d[p] != ' ' || !kNames.start[static_cast<unsigned char>(d[at])]) {
                at = Pass<Guarded>(d, p, n, kNames.blank);
                if (at == p || (!Guarded && at >= n) || !kNames.start[static_cast<unsigned char>(d[at])])
                    break;
            }
            std::size_t q = Pass<Guarded>(d, at + 1, n, kNames.part);
            const std::size_t nameEnd = q;
            if ((Guarded || q + 1 < n) && d[q] == '=' && (d[q + 1] == '"' || d[q + 1] == '\'')) {
                ++q;
            } else {
                q = Pass<Guarded>(d, q, n, kNames.blank);
                if ((!Guarded && q >= n) || d[q] != '=')
                    break;
                q = Pass<Guarded>(d, q + 1, n, kNames.blank);
                if ((!Guarded && q >= n) || (d[q] != '"' && d[q] != '\''))
                    break;
            }
            std::size_t end = Pass<Guarded>(d, q + 1, n, plain);
            // In GBK-family text a character outside ASCII is passed whole as the full reading
            // passes it (two bytes, four with a digit second), whatever its second byte; the value
            // is then converted when asked for.
            bool asWritten = true;
            while (Gbk && end < n && static_cast<unsigned char>(d[end]) >= 0x81 &&
                   static_cast<unsigned char>(d[end]) <= 0xFE) {
                const std::size_t length = end + 1 < n && d[end + 1] >= '0' && d[end + 1] <= '9' ? 4 : 2;
                end = Pass<false>(d, end + std::min(length, n - end), n, plain);
                asWritten = false;
            }
            if (((!Guarded || !asWritten) && end >= n) || d[end] != d[q] || (Guarded && Gbk && end > guard_))
                break;
            const std::string_view name(d + at, nameEnd - at);
            attributes_.push_back({name, std::string_view(d + q + 1, end - q - 1), at, npos, asWritten});
            p = end + 1;
            const std::uint64_t bit = std::uint64_t{1} << ShortNameSignature(d + at, nameEnd - at);
            alike |= seen & bit;
            seen |= bit;
            if (d[at] == 'x' && name.starts_with("xmlns"))
                classes.common = false;
        }
        p_ = p;
        classes.seen = seen;
        classes.alike = alike;
    }

    // The attributes of the start tag at at from p_ on, to its end (empty: "/>"); false on a fault.
    // Guarded: see StartTag. The full reading passes a character of GBK-family text whole, its
    // second byte even a '<': one that passes guard_ so has the rest read as not guarded.
    template <bool Guarded>
    [[gnu::always_inline]] bool AttributeList(std::size_t at, AttributeClasses& classes, bool& empty) {
        for (;;) {
            if (gbk_)
                PlainAttributes<Guarded, true>(classes);
            else
                PlainAttributes<Guarded, false>(classes);
            std::size_t blanks = p_;
            while ((Guarded || blanks < n_) && kNames.blank[static_cast<unsigned char>(d_[blanks])])
                ++blanks;
            const bool space = blanks > p_;
            p_ = blanks;
            if (!Guarded && p_ >= n_)
                return Fail(at, "开始标记没有结束"), false;
            const auto b = static_cast<unsigned char>(d_[p_]);
            if (b == '>') {
                ++p_;
                empty = false;
                break;
            }
            if (b == '/') {
                if ((!Guarded && p_ + 1 >= n_) || d_[p_ + 1] != '>')
                    return Fail(p_, "开始标记的写法不正确"), false;
                p_ += 2;
                empty = true;
                break;
            }
            if (!space)
                return Fail(p_, "属性之间应有空白"), false;
            classes.common = false;
            const std::size_t attrAt = p_;
            std::string_view attr, value;
            if (!QName(attr))
                return false;
            const std::size_t attrColon = colon_;
            SkipSpace();
            if (p_ >= n_ || d_[p_] != '=')
                return Fail(p_, "属性(" + std::string(attr) + ")没有值"), false;
            ++p_;
            SkipSpace();
            if (!Value(value))
                return false;
            attributes_.push_back({attr, value, attrAt, attrColon, false});
            if constexpr (Guarded)
                if (p_ > guard_)
                    return AttributeList<false>(at, classes, empty);
        }
        return true;
    }

    // Guarded: a '<' stands after p_ (guard_ is the last one in the bytes). No byte a loop of the
    // tag passes is a '<' (no name, blank or value holds one), so none passes guard_: the loops
    // read up to the byte that ends them without looking for the end of the bytes.
    template <bool Guarded> bool StartTag(std::string_view& name, bool& empty) {
        const std::size_t at = p_;
        ++p_;
        // Most names are ASCII without a colon: read here by table, as Name reads them; any other
        // is read again whole.
        std::size_t q = p_;
        if ((Guarded || q < n_) && kNames.start[static_cast<unsigned char>(d_[q])]) {
            q = Pass<Guarded>(d_, q + 1, n_, kNames.part);
            if ((Guarded || q < n_) && (d_[q] == ':' || static_cast<unsigned char>(d_[q]) >= 0x80))
                q = p_;
        } else {
            q = p_;
        }
        if (q != p_) {
            name = std::string_view(d_ + p_, q - p_);
            colon_ = npos;
            colons_ = 0;
            p_ = q;
        } else if (!QName(name)) {
            return false;
        }
        const std::size_t nameColon = colon_;
        attributes_.clear();
        AttributeClasses classes;
        // (A name read whole may have passed the last '<' as the second byte of a character.)
        if (!(Guarded && p_ > guard_ ? AttributeList<false>(at, classes, empty)
                                     : AttributeList<Guarded>(at, classes, empty)))
            return false;
        // Most tags: a name without a prefix, and attributes none of which is in a namespace or
        // declares one: nothing of the checks below binds, and only two equal names fail (their
        // classes met twice tell when to look for them).
        if (classes.common && nameColon == npos && attributes_.size() <= 8) {
            if (classes.alike != 0)
                for (std::size_t k = 1; k < attributes_.size(); ++k)
                    for (std::size_t j = 0; j < k; ++j)
                        if (SameName(attributes_[k].name, attributes_[j].name))
                            return Fail(attributes_[k].at, DuplicateAttribute(attributes_[k].name)), false;
            return true;
        }
        // Namespace declarations first: they bind for the element's own name and attributes.
        bool prefixed = false; // an attribute with a prefix, or one whose name starts "xmlns"
        for (const Attribute& a : attributes_) {
            prefixed = prefixed || a.colon != npos;
            if (a.name.size() < 5 || a.name[0] != 'x' || a.name.compare(0, 5, "xmlns") != 0)
                continue;
            prefixed = true;
            const std::string_view prefix = a.Prefix();
            if (a.name == "xmlns") {
                if (a.value == kXmlUri || a.value == kXmlnsUri)
                    return Fail(a.at, "命名空间" + std::string(a.value) + "不能作为默认命名空间"), false;
                bindings_.push_back({std::string_view(), a.value});
            } else if (prefix == "xmlns") {
                const std::string_view declared = a.Local();
                if (declared == "xmlns" || (declared == "xml") != (a.value == kXmlUri) ||
                    a.value == kXmlnsUri)
                    return Fail(a.at, "前缀(" + std::string(declared) + ")的命名空间声明不正确"), false;
                if (a.value.empty())
                    return Fail(a.at, "前缀(" + std::string(declared) + ")的命名空间不能为空"), false;
                bindings_.push_back({declared, a.value});
            }
        }
        std::string_view uri;
        const std::string_view prefix = nameColon == npos ? std::string_view() : name.substr(0, nameColon);
        if (prefix == "xmlns")
            return Fail(at, "元素名称不能用前缀xmlns"), false;
        if (!prefix.empty() && !Bound(prefix, uri))
            return Fail(at, "前缀(" + std::string(prefix) + ")没有声明"), false;
        // Every attribute once, by its name and by its namespace and local name.
        if (!prefixed && attributes_.size() <= 8) {
            // No attribute in a namespace: the expanded names are the names, compared as below.
            const std::size_t k = FirstRepeated(
                attributes_.size(), [&](std::size_t i) { return attributes_[i].name; },
                [&](std::size_t k, std::size_t j) {
                    return SameName(attributes_[k].name, attributes_[j].name);
                });
            if (k != npos)
                return Fail(attributes_[k].at, DuplicateAttribute(attributes_[k].name)), false;
            return true;
        }
        expanded_.clear();
        for (const Attribute& a : attributes_) {
            const std::string_view attrPrefix = a.Prefix();
            if (attrPrefix.empty() || attrPrefix == "xmlns") {
                expanded_.push_back({std::string_view(attrPrefix == "xmlns" ? kXmlnsUri : std::string_view()),
                                     a.name == "xmlns" ? std::string_view("\x01xmlns") : a.Local(), a.at});
                continue;
            }
            if (!Bound(attrPrefix, uri))
                return Fail(a.at, "前缀(" + std::string(attrPrefix) + ")没有声明"), false;
            expanded_.push_back({uri, a.Local(), a.at});
        }
        if (expanded_.size() > 1 && expanded_.size() <= 8) {
            const std::size_t k = FirstRepeated(
                expanded_.size(), [&](std::size_t i) { return expanded_[i].local; },
                [&](std::size_t k, std::size_t j) {
                    return SameName(expanded_[k].local, expanded_[j].local) &&
                           expanded_[k].uri == expanded_[j].uri;
                });
            if (k != npos)
                return Fail(expanded_[k].at, DuplicateAttribute(expanded_[k].local)), false;
        } else if (expanded_.size() > 1) {
            std::sort(expanded_.begin(), expanded_.end(), [](const Expanded& a, const Expanded& b) {
                return a.uri != b.uri ? a.uri < b.uri : a.local != b.local ? a.local < b.local : a.at < b.at;
            });
            for (std::size_t k = 1; k < expanded_.size(); ++k)
                if (expanded_[k].uri == expanded_[k - 1].uri && expanded_[k].local == expanded_[k - 1].local)
                    return Fail(expanded_[k].at, DuplicateAttribute(expanded_[k].local)), false;
        }
        return true;
    }

    // The prolog: the declaration, comments, instructions and the document type, up to the root's
    // start tag.
    bool Prolog() {
        if (n_ >= 3 && std::memcmp(d_, "\xEF\xBB\xBF", 3) == 0)
            p_ = 3;
        if (Ahead("<?xml") && p_ + 5 < n_ && (IsSpace(d_[p_ + 5]) || d_[p_ + 5] == '?')) {
            if (!XmlDecl())
                return false;
        }
        for (;;) {
            if (!Misc())
                return false;
            if (p_ >= n_)
                return Fail(p_, "文件中没有根元素"), false;
            if (Ahead("<!DOCTYPE")) {
                if (doctype_)
                    return Fail(p_, "文档类型只能声明一次"), false;
                doctype_ = true;
                if (!Doctype())
                    return false;
                continue;
            }
            if (d_[p_] != '<' || p_ + 1 >= n_ || d_[p_ + 1] == '!' || d_[p_ + 1] == '?' || d_[p_ + 1] == '/')
                return Fail(p_, "标记的写法不正确"), false;
            return true;
        }
    }

    // After the root (or the element read alone): comments, instructions and blanks only.
    Event Epilog() {
        if (element_) {
            if (p_ != n_)
                return Failed(p_, "标记的写法不正确");
        } else {
            if (!Misc())
                return Failed();
            if (p_ < n_)
                return Failed(p_, d_[p_] == '<' ? "文件只能有一个根元素" : "根元素之外不能有文字");
        }
        state_ = State::Done;
        return Event::Done;
    }

    // The element's content up to the next event.
    Event Content() {
        for (;;) {
            if (p_ >= n_)
                return Failed(p_, "元素没有结束");
            if (d_[p_] == '<') {
                if (p_ + 1 < n_ && d_[p_ + 1] == '/') {
                    if (open_.empty())
                        return Failed(p_, "结束标记没有对应的开始标记");
                    const std::size_t at = p_;
                    p_ += 2;
                    const Open& o = open_.back();
                    std::string_view name;
                    // Mostly the open element's name as written, whose bytes were judged in its start
                    // tag: a name ends there when a blank or ">" follows.
                    const bool same = n_ - p_ > o.length &&
                                      (d_[p_ + o.length] == '>' || IsSpace(d_[p_ + o.length])) &&
                                      SameShortBytes(d_ + p_, d_ + o.name, o.length, n_ - p_);
                    if (same) {
                        name = std::string_view(d_ + p_, o.length);
                        p_ += o.length;
                    } else if (!QName(name)) {
                        return Failed();
                    }
                    // Mostly the ">" at once (same: a byte stands there).
                    if (!same || d_[p_] != '>')
                        SkipSpace();
                    if (p_ >= n_ || d_[p_] != '>')
                        return Failed(at, "结束标记的写法不正确");
                    ++p_;
                    if (!same && name != std::string_view(d_ + o.name, o.length))
                        return Failed(at, "结束标记</" + std::string(name) + ">与开始标记<" +
                                              std::string(d_ + o.name, o.length) + ">不对应");
                    if (bindings_.size() != o.bindings)
                        bindings_.resize(o.bindings);
                    name_ = name;
                    depth_ = open_.size();
                    empty_ = false;
                    attributes_.clear();
                    open_.pop_back();
                    if (open_.empty())
                        state_ = State::Epilog;
                    else if (quiet_ && depth_ > stopDepth_)
                        continue;
                    return Event::End;
                }
                // Comments, sections, instructions and declarations start "<!" or "<?": a start
                // tag is told apart from them by its second byte alone.
                const bool markup = p_ + 1 < n_ && (d_[p_ + 1] == '!' || d_[p_ + 1] == '?');
                if (markup && Ahead("<!--")) {
                    if (open_.empty())
                        return Failed(p_, "标记的写法不正确");
                    if (!Comment())
                        return Failed();
                    continue;
                }
                if (markup && Ahead("<![CDATA[")) {
                    if (open_.empty())
                        return Failed(p_, "标记的写法不正确");
                    const std::size_t at = p_;
                    p_ += 9;
                    const char* end = static_cast<const char*>(memmem(d_ + p_, n_ - p_, "]]>", 3));
                    if (!end)
                        return Failed(at, "CDATA段没有结束");
                    const std::size_t e = static_cast<std::size_t>(end - d_);
                    if (!Chars(p_, e))
                        return Failed();
                    const std::size_t from = p_;
                    p_ = e + 3;
                    if (reportText_) {
                        text_ = std::string_view(d_ + from, e - from);
                        cdata_ = true;
                        return Event::Text;
                    }
                    continue;
                }
                if (markup && Ahead("<?")) {
                    if (open_.empty())
                        return Failed(p_, "标记的写法不正确");
                    if (!Instruction())
                        return Failed();
                    continue;
                }
                if (markup && Ahead("<!"))
                    return Failed(p_, "元素中不能有文档类型或声明");
                const std::size_t nameAt = p_ + 1;
                const std::size_t before = bindings_.size();
                std::string_view name;
                bool empty = false;
                if (!(p_ < guard_ ? StartTag<true>(name, empty) : StartTag<false>(name, empty)))
                    return Failed();
                if (open_.empty() && root_) {
                    // What the root's children inherit.
                    root_->bindings.clear();
                    for (const Binding& b : bindings_)
                        root_->bindings.emplace_back(b.prefix, b.uri);
                    root_->entities = context_.entities;
                    root_->undeclaredEntitiesAllowed = context_.undeclaredEntitiesAllowed;
                }
                name_ = name;
                empty_ = empty;
                peakAttributes_ = std::max(peakAttributes_, attributes_.size());
                peakBindings_ = std::max(peakBindings_, bindings_.size());
                if (empty) {
                    depth_ = open_.size() + 1;
                    peakDepth_ = std::max(peakDepth_, depth_);
                    if (open_.empty()) {
                        popTo_ = before;
                        state_ = State::Epilog;
                        return Event::Start;
                    }
                    if (quiet_) {
                        bindings_.resize(before);
                        continue;
                    }
                    popTo_ = before;
                } else {
                    open_.push_back({nameAt, name.size(), before});
                    depth_ = open_.size();
                    peakDepth_ = std::max(peakDepth_, depth_);
                    if (quiet_)
                        continue;
                }
                return Event::Start;
            }
            if (open_.empty())
                return Failed(p_, "标记的写法不正确");
            const std::size_t from = p_;
            if (!CharacterData())
                return Failed();
            if (reportText_) {
                text_ = std::string_view(d_ + from, p_ - from);
                cdata_ = false;
                return Event::Text;
            }
        }
    }

    // Text up to the next markup: references, characters, and no "]]>".
    bool CharacterData() {
#if defined(__SSE2__)
        // Mostly a line end and an indent of up to sixteen spaces or tabs before the next tag: taken
        // in one look at the sixteen bytes after the line end.
        if (n_ - p_ > 17 && d_[p_] == '\n') {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d_ + p_ + 1));
            const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))));
            const std::size_t q = p_ + 1 + static_cast<std::size_t>(std::countr_zero(~blanks));
            if (d_[q] == '<') {
                p_ = q;
                return true;
            }
        }
#endif
        // Otherwise RunEnd passes the bytes of a run sixteen at a time where it can; the bytes it
        // stops at are judged here.
        while (p_ < n_ && d_[p_] != '<') {
            if (d_[p_] == '&') {
                if (!Reference())
                    return false;
                continue;
            }
            std::size_t run = p_;
            for (;;) {
                run = RunEnd<false>(d_, n_, run, stops_);
                if (run >= n_ || d_[run] == '<' || d_[run] == '&')
                    break;
                const auto b = static_cast<unsigned char>(d_[run]);
                if (b == ']') {
                    if (run + 2 < n_ && d_[run + 1] == ']' && d_[run + 2] == '>')
                        return Fail(run, "文字中不能有]]>"), false;
                    ++run;
                    continue;
                }
                std::size_t length = 0;
                const std::uint32_t c = CharAt(run, length);
                if (!IsXmlChar(c))
                    return Fail(
                               run,
                               platform::StrFormat("文字含有XML不允许的字符U+%04X", static_cast<unsigned>(c)),
                               true),
                           false;
                run += length;
            }
            p_ = run;
        }
        return true;
    }

    struct Expanded {
        std::string_view uri, local;
        std::size_t at;
    };

    const char* d_;
    std::size_t n_;
    bool gbk_;
    const std::uint8_t* stops_;
    const bool* plain_; // kPlainBytes of the encoding
    std::size_t guard_; // the last '<' in the bytes (0 without one)
    std::size_t p_ = 0;
    std::size_t colon_ = npos, colons_ = 0; // of the last name read
    bool standalone_ = false;
    bool element_ = false; // one element read alone
    bool doctype_ = false;
    bool reportText_ = false;
    bool quiet_ = false;        // tags are passed over up to the end tag at stopDepth_
    std::size_t stopDepth_ = 0; // (0: the root's end)
    State state_ = State::Prolog;
    XmlFault fault_;
    XmlContext context_;
    XmlContext* root_ = nullptr;
    std::vector<std::string> entities_;
    std::vector<Binding> bindings_;
    std::vector<Attribute> attributes_;
    std::vector<Expanded> expanded_;
    std::vector<Open> open_;
    // The current event.
    std::string_view name_, text_;
    std::size_t depth_ = 0;
    bool empty_ = false, cdata_ = false;
    std::size_t popTo_ = npos; // bindings to drop at the next event
    std::size_t peakDepth_ = 0, peakAttributes_ = 0, peakBindings_ = 0;
};

namespace {

// An attribute value with its blanks made spaces as the tree parser makes them ("\r\n" one
// space), and, when expand, its references expanded as the tree parser expands them in a UTF-8
// file (a reference it does not know is kept as written).
// blank: blanks made spaces (an attribute value), otherwise only line ends made "\n" (text).
void AppendDecoded(std::string_view raw, bool expand, bool blank, std::string& out) {
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\t' || c == '\n') {
            out += blank ? ' ' : c;
            ++i;
        } else if (c == '\r') {
            out += blank ? ' ' : '\n';
            ++i;
            if (i < raw.size() && raw[i] == '\n')
                ++i;
        } else if (c == '&' && expand) {
            static constexpr std::pair<std::string_view, char> kNamed[] = {
                {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            const std::string_view rest = raw.substr(i);
            std::size_t used = 0;
            for (const auto& [entity, named] : kNamed)
                if (rest.substr(0, entity.size()) == entity) {
                    out += named;
                    used = entity.size();
                    break;
                }
            std::uint32_t code = 0;
            if (used == 0 && (used = scan::CharacterReference(rest, code)) != 0)
                platform::AppendCodePoint(out, code);
            if (used == 0) {
                out += '&';
                used = 1;
            }
            i += used;
        } else {
            out += c;
            ++i;
        }
    }
}

std::string AttributeText(std::string_view raw, bool expand) {
    std::string out;
    out.reserve(raw.size());
    AppendDecoded(raw, expand, true, out);
    return out;
}

// Whether raw is handed out as written: nothing to expand, no blank to change, and in a GBK-family
// file nothing to convert.
bool AsWritten(std::string_view raw, bool gbk) {
    // 1: changed in every file, 2: converted in GBK-family files.
    static constexpr struct Table {
        std::uint8_t changed[256] = {};
        constexpr Table() {
            for (const unsigned char c : {'&', '\t', '\n', '\r'})
                changed[c] = 1;
            for (int c = 0x80; c < 0x100; ++c)
                changed[c] = 2;
        }
    } kTable;
    const std::uint8_t mask = gbk ? 3 : 1;
    for (const char c : raw)
        if (kTable.changed[static_cast<unsigned char>(c)] & mask)
            return false;
    return true;
}

} // namespace

std::size_t detail::XmlRunEnd(std::string_view bytes, std::size_t from, bool gbk, bool quoted) {
    const std::uint8_t* stops = gbk ? kStops.textGbk : kStops.text;
    return quoted ? ShortRunEnd<true>(bytes.data(), bytes.size(), from, stops)
                  : ShortRunEnd<false>(bytes.data(), bytes.size(), from, stops);
}

CXmlReader::CXmlReader(std::string_view bytes, bool gbk) : scanner_(std::make_unique<CScanner>(bytes, gbk)) {
    PointAtEvent();
}

CXmlReader::CXmlReader(std::string_view bytes, bool gbk, const XmlContext& context)
    : scanner_(std::make_unique<CScanner>(bytes, gbk)) {
    PointAtEvent();
    scanner_->BeginElement(context);
}

CXmlReader::~CXmlReader() = default;

void CXmlReader::SetTextReported(bool reported) {
    scanner_->SetTextReported(reported);
}

void CXmlReader::SetRootContext(XmlContext* root) {
    scanner_->SetRootContext(root);
}

CXmlReader::Event CXmlReader::Next() {
    return scanner_->Next();
}

CXmlReader::Event CXmlReader::SkipElement() {
    return scanner_->SkipElement();
}

CXmlReader::Event CXmlReader::Finish() {
    return scanner_->Finish();
}

void CXmlReader::PointAtEvent() {
    name_ = &scanner_->NameHeld();
    depth_ = &scanner_->DepthHeld();
    empty_ = &scanner_->EmptyHeld();
    attributes_ = &scanner_->Attributes();
}

const XmlAttribute* CXmlReader::Attribute(std::string_view name) const {
    for (const XmlAttribute& a : scanner_->Attributes())
        if (a.name == name)
            return &a;
    return nullptr;
}

std::string CXmlReader::Value(const XmlAttribute& attribute) const {
    if (!scanner_->Gbk())
        return AttributeText(attribute.value, true);
    // Converted first, then its references expanded, as the SCL reader hands out GBK texts.
    return detail::ConvertedText(AttributeText(attribute.value, false));
}

void CXmlReader::AppendValue(const XmlAttribute& attribute, std::string& out) const {
    if (attribute.plain || AsWritten(attribute.value, scanner_->Gbk()))
        out += attribute.value;
    else
        out += Value(attribute);
}

std::string_view CXmlReader::ConvertedView(const XmlAttribute& attribute, std::string& room) const {
    if (AsWritten(attribute.value, scanner_->Gbk()))
        return attribute.value;
    room = Value(attribute);
    return room;
}

void CXmlReader::AppendCharacterData(std::string& out) const {
    const std::string_view raw = scanner_->Text();
    // Blanks alone between markup are no text of the tree's; a CDATA section's are.
    if (!scanner_->IsCData() && raw.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    if (AsWritten(raw, scanner_->Gbk())) {
        out += raw;
        return;
    }
    const bool expand = !scanner_->IsCData();
    if (!scanner_->Gbk()) {
        AppendDecoded(raw, expand, false, out);
        return;
    }
    // Line ends made "\n", converted, then (outside CDATA) its references expanded.
    std::string lines;
    AppendDecoded(raw, false, false, lines);
    out += expand ? detail::ConvertedText(lines) : platform::FromGb18030(lines);
}

bool CXmlReader::IsGbk() const {
    return scanner_->Gbk();
}

bool CXmlReader::NamespaceOf(std::string_view prefix, std::string_view& uri) const {
    return scanner_->NamespaceOf(prefix, uri);
}

std::string_view CXmlReader::Text() const {
    return scanner_->Text();
}

bool CXmlReader::IsCData() const {
    return scanner_->IsCData();
}

std::size_t CXmlReader::Position() const {
    return scanner_->Position();
}

bool CXmlReader::HasDocumentType() const {
    return scanner_->HasDocumentType();
}

const XmlFault& CXmlReader::Fault() const {
    return scanner_->Fault();
}

XmlReadCounts CXmlReader::Counts() const {
    return scanner_->Counts();
}

} // namespace scl
