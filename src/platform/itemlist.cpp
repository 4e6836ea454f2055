/*
 * Turns item-list bytes into strings and numbers and back. Reading moves one position through the
 * data: the inline methods of the header take the common shapes and hand anything else, with the
 * position unmoved, to the slow versions here. Writing appends to one growing buffer, where each
 * item method calls sep() first so that commas fall between items. Both classes keep a reference
 * to the code page, which must outlive them.
 */
#include "itemlist.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace lumi {

static inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
static inline bool isEol(char c) { return c == '\r' || c == '\n'; }

ItemReader::ItemReader(QByteArray data, const CodePage& cp) : data_(std::move(data)), cp_(cp) {}

// Looks ahead without moving pos_. A comma is not skipped, so a remaining empty item still counts
// as data.
bool ItemReader::atEndSlow() {
    const char* d = data_.constData();
    qsizetype p = pos_;
    const qsizetype n = data_.size();
    while (p < n && (isBlank(d[p]) || isEol(d[p]) || d[p] == '\x1a')) ++p;
    return p >= n;
}

// The result points into data_, so it must not outlive the reader. When only blanks remain it
// throws with pos_ unmoved.
ItemReader::Raw ItemReader::nextSlow() {
    const char* d = data_.constData();
    const qsizetype n = data_.size();
    qsizetype p = pos_;
    while (p < n && isBlank(d[p])) ++p;
    if (p >= n) throw VbError(VbErr::InputPastEnd, "input past end of file");
    Raw r{};
    if (d[p] == '"') {
        const qsizetype start = p + 1;
        const void* q = std::memchr(d + start, '"', static_cast<size_t>(n - start));
        // An unterminated string runs to the end of the file, as the old reader took it.
        const qsizetype stop = q ? static_cast<const char*>(q) - d : n;
        r = Raw{d + start, stop - start, true};
        p = q ? stop + 1 : n;
        while (p < n && d[p] != ',' && !isEol(d[p])) ++p;  // anything after the closing quote is dropped
    } else {
        // A line end met straight away gives an empty item: with "5," then CR LF then "7", three
        // number reads give 5, 0 and 7.
        const qsizetype start = p;
        while (p < n && d[p] != ',' && !isEol(d[p])) ++p;
        qsizetype stop = p;
        while (stop > start && isBlank(d[stop - 1])) --stop;
        r = Raw{d + start, stop - start, false};
    }
    if (p < n) {
        if (d[p] == ',') {
            ++p;
        } else if (d[p] == '\r') {
            // CR LF is one end; taking the CR alone would leave the LF to be read as an extra
            // empty item.
            ++p;
            if (p < n && d[p] == '\n') ++p;
        } else {
            ++p;  // a lone LF
        }
    }
    pos_ = p;
    return r;
}

QString ItemReader::readString() {
    const Raw r = next();
    return cp_.decode(r.data, r.size);
}

double ItemReader::readNumberSlow() {
    // next() has already moved past the item, so a mismatch thrown below leaves the reader at the
    // following one.
    const Raw r = next();
    if (r.quoted) {
        // The old reader refused a quoted item for a number unless it spelled one.
        return parseNumber(r.data, r.size);
    }
    if (r.size == 0) return 0.0;
    return parseNumber(r.data, r.size);
}

double parseNumber(const char* data, qsizetype size) {
    const char* b = data;
    const char* e = data + size;
    while (b < e && isBlank(*b)) ++b;
    while (e > b && isBlank(e[-1])) --e;
    if (b == e) return 0.0;
    if (e - b == 6 && std::memcmp(b, "#TRUE#", 6) == 0) return -1.0;
    if (e - b == 7 && std::memcmp(b, "#FALSE#", 7) == 0) return 0.0;
    bool neg = false;
    if (*b == '+' || *b == '-') {
        neg = *b == '-';
        ++b;
    }
    // from_chars accepts a minus of its own, so without this check "--5" would pass as 5.
    if (b == e || *b == '+' || *b == '-') throw VbError(VbErr::TypeMismatch, "not a number");
    // Most items are small whole numbers: read them without the general parser.
    if (e - b <= 15) {
        // Fifteen digits stay below 2^53, so the conversion to double is exact. "1.5" stops at the
        // point and goes on to the general parser.
        int64_t whole = 0;
        const char* q = b;
        while (q < e && *q >= '0' && *q <= '9') whole = whole * 10 + (*q++ - '0');
        if (q == e) return neg ? -static_cast<double>(whole) : static_cast<double>(whole);
    }
    double v = 0;
    // Older writers spell fractions without the leading zero (".5").
    char tmp[64];
    const char* pb = b;
    const char* pe = e;
    if (*b == '.' && (e - b) < static_cast<qsizetype>(sizeof tmp) - 1) {
        tmp[0] = '0';
        std::memcpy(tmp + 1, b, static_cast<size_t>(e - b));
        pb = tmp;
        pe = tmp + 1 + (e - b);
    }
    // Basic also wrote exponents as "D" in doubles; accept it as "E".
    if (std::memchr(pb, 'D', static_cast<size_t>(pe - pb)) || std::memchr(pb, 'd', static_cast<size_t>(pe - pb))) {
        // The input is const, so the letter is changed in a copy: "1.5D3" becomes "1.5E3" and
        // gives 1500. An item such as ".5D2" is already in tmp.
        if (pb != tmp) {
            if (pe - pb >= static_cast<qsizetype>(sizeof tmp)) throw VbError(VbErr::TypeMismatch, "not a number");
            std::memcpy(tmp, pb, static_cast<size_t>(pe - pb));
            pe = tmp + (pe - pb);
            pb = tmp;
        }
        for (char* c = tmp; c < pe; ++c)
            if (*c == 'D' || *c == 'd') *c = 'E';
    }
    const auto res = std::from_chars(pb, pe, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) throw VbError(VbErr::Overflow, "number out of range");
    if (res.ec != std::errc() || res.ptr != pe) throw VbError(VbErr::TypeMismatch, "not a number");
    return neg ? -v : v;
}

QByteArray formatSingle(float v) {
    // Negative zero compares equal too, so "-0" is not written.
    if (v == 0.0f) return QByteArrayLiteral("0");
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, res.ptr - buf);
}

QByteArray formatNumber(double v) {
    if (v == 0.0) return QByteArrayLiteral("0");
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, res.ptr - buf);
}

ItemWriter::ItemWriter(const CodePage& cp) : cp_(cp) {
    grow(4096);
    const QString fullWidth = QString(QChar(0xFF02));
    quoteStandIn_ = cp_.canEncode(fullWidth) ? fullWidth : QStringLiteral("''");
}

void ItemWriter::grow(qsizetype n) {
    // resize may move the bytes, so pointers from an earlier room() are void after this. bytes()
    // cuts the buffer to len_, which brings the next write back here.
    out_.resize(std::max(len_ + n, 2 * out_.size()));
    buf_ = out_.data();
    cap_ = out_.size();
}

void ItemWriter::put(const char* s, qsizetype n) {
    std::memcpy(room(n), s, static_cast<size_t>(n));
    len_ += n;
}

QString ItemWriter::quoteSafe(const QString& s) const {
    if (!s.contains(QLatin1Char('"'))) return s;
    QString t = s;
    t.replace(QLatin1Char('"'), quoteStandIn_);
    return t;
}

ItemWriter& ItemWriter::strSlow(const QString& s) {
    sep();
    // Almost every text is empty or plain ASCII without a quote: those bytes are the characters.
    const qsizetype n = s.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
    char* p = room(n + 2);
    *p++ = '"';
    qsizetype i = 0;
    while (i < n && u[i] < 0x80 && u[i] != u'"') {
        p[i] = static_cast<char>(u[i]);
        ++i;
    }
    if (i == n) {
        p[n] = '"';
        len_ += n + 2;
        return *this;
    }
    // Counts just the opening quote; the characters copied above were not added to len_, so the
    // encoded text overwrites them.
    ++len_;
    // A score repeats its texts (the same marking with the same font, cell
    // after cell): the converter runs once for a run of equal texts.
    if (s != lastText_) {
        int lost = 0;
        lastEncoded_ = cp_.encode(quoteSafe(s), &lost);
        lastText_ = s;
        lastLost_ = lost;
    }
    // Added for a cached text too: one that loses 2 characters, written 3 times in a row, counts
    // 6.
    lost_ += lastLost_;
    put(lastEncoded_.constData(), lastEncoded_.size());
    put('"');
    return *this;
}

ItemWriter& ItemWriter::single(float v) {
    sep();
    if (v == 0.0f) {
        put('0');
        return *this;
    }
    char* p = room(32);
    len_ += std::to_chars(p, p + 32, v).ptr - p;
    return *this;
}

ItemWriter& ItemWriter::number(double v) {
    sep();
    if (v == 0.0) {
        put('0');
        return *this;
    }
    char* p = room(40);
    len_ += std::to_chars(p, p + 40, v).ptr - p;
    return *this;
}

// Takes what the callers' short cases leave, negative numbers included. The longest int64_t has 20
// characters, within the 24 given to to_chars.
qsizetype ItemWriter::integerSlow(char* p, int64_t v) {
    if (v >= 100 && v < 1000) {
        p[0] = static_cast<char>('0' + v / 100);
        p[1] = static_cast<char>('0' + v / 10 % 10);
        p[2] = static_cast<char>('0' + v % 10);
        return 3;
    }
    // Line numbers of a long score.
    if (v >= 1000 && v < 10000) {
        p[0] = static_cast<char>('0' + v / 1000);
        p[1] = static_cast<char>('0' + v / 100 % 10);
        p[2] = static_cast<char>('0' + v / 10 % 10);
        p[3] = static_cast<char>('0' + v % 10);
        return 4;
    }
    return std::to_chars(p, p + 24, v).ptr - p;
}

// The separator is all that is written: first on a line it adds no byte but marks the line
// started, so a following 5 gives ",5".
ItemWriter& ItemWriter::empty() {
    sep();
    return *this;
}


}  // namespace lumi
