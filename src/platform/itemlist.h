// Item-list text: the line format of every text file of the program.
//
// Each write produces one line of items separated by commas and ended by
// CR LF; strings are in double quotes with no escape, numbers are invariant
// with "." as decimal separator, an empty item is nothing between commas.
// A reader takes items one after another, commas and line ends alike, and
// converts each to the type of its target; running past the end raises the
// input-past-end error so the caller keeps what it has read.
#pragma once

#include "codepage.h"
#include "vbnum.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace lumi {

class ItemReader {
public:
    ItemReader(QByteArray data, const CodePage& cp = CodePage::standard());

    // True when only blanks and line ends remain.
    bool atEnd() {
        if (pos_ < data_.size()) {
            const char c = data_.constData()[pos_];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\x1a') return false;
        }
        return atEndSlow();
    }
    qsizetype position() const { return pos_; }
    // Back to a position taken from position().
    void rewind(qsizetype position) { pos_ = position; }

    // Reads count items that are each a whole number of at most nine digits,
    // as readNumber would read them, into out.  When one is anything else,
    // returns false; the position is then the caller's to rewind.
    bool readWholes(int32_t* out, int count) {
        const char* const d = data_.constData();
        const char* const e = d + data_.size();
        const char* q = d + pos_;
        for (int i = 0; i < count; ++i) {
            const bool neg = q < e && *q == '-';
            if (neg) ++q;
            const char* const digits = q;
            uint32_t whole = 0;
            for (unsigned v; q < e && (v = static_cast<unsigned>(*q) - '0') <= 9; ++q) whole = whole * 10 + v;
            if (q == digits || q - digits > 9 || !skipItemEnd(q, e)) return false;
            out[i] = neg ? -static_cast<int32_t>(whole) : static_cast<int32_t>(whole);
        }
        pos_ = q - d;
        return true;
    }
    // Steps over the comma or line end after a number at q (nothing at the
    // end of the data); false when something else follows it.
    static bool skipItemEnd(const char*& q, const char* e) {
        if (q == e) return true;
        if (*q == ',' || *q == '\n') {
            ++q;
            return true;
        }
        if (*q != '\r') return false;
        q += (q + 1 < e && q[1] == '\n') ? 2 : 1;
        return true;
    }
    // Takes an empty quoted item ended by a comma, or returns false.
    bool skipEmptyText() {
        const char* d = data_.constData();
        if (pos_ + 2 < data_.size() && d[pos_] == '"' && d[pos_ + 1] == '"' && d[pos_ + 2] == ',') {
            pos_ += 3;
            return true;
        }
        return false;
    }

    // The next item as written: raw bytes (still in the code page) and whether it was quoted.
    struct Raw {
        const char* data;
        qsizetype size;
        bool quoted;
    };
    Raw next() {
        // Nearly every text of a score is empty: "" ended by a comma.
        const char* d = data_.constData();
        const qsizetype p = pos_;
        if (p + 2 < data_.size() && d[p] == '"' && d[p + 1] == '"' && d[p + 2] == ',') {
            pos_ = p + 3;
            return Raw{d + p + 1, 0, true};
        }
        return nextSlow();
    }

    QString readString();
    double readNumber() {
        // Most items of a score are short whole numbers ended by a comma or the
        // line end: read them in one pass; anything else takes the general way.
        const char* const d = data_.constData();
        const char* const e = d + data_.size();
        const char* q = d + pos_;
        const bool neg = q < e && *q == '-';
        if (neg) ++q;
        const char* const digits = q;
        uint64_t whole = 0;
        for (unsigned v; q < e && (v = static_cast<unsigned>(*q) - '0') <= 9; ++q) whole = whole * 10 + v;
        if (q == digits || q - digits > 15 || !skipItemEnd(q, e)) return readNumberSlow();
        pos_ = q - d;
        return neg ? -static_cast<double>(whole) : static_cast<double>(whole);
    }
    float readSingle() { return toSingle(readNumber()); }
    int32_t readInt32() { return toInt32(readNumber()); }
    int16_t readInt16() { return toInt16(readNumber()); }
    uint8_t readByte() { return toByte(readNumber()); }

private:
    bool atEndSlow();
    Raw nextSlow();
    double readNumberSlow();
    QByteArray data_;
    const CodePage& cp_;
    qsizetype pos_ = 0;
};

class ItemWriter {
public:
    explicit ItemWriter(const CodePage& cp = CodePage::standard());

    ItemWriter& str(const QString& s) {
        // Nearly every cell's text is empty.
        if (s.isEmpty()) {
            sep();
            char* p = room(2);
            p[0] = '"';
            p[1] = '"';
            len_ += 2;
            return *this;
        }
        return strSlow(s);
    }
    ItemWriter& single(float v);
    ItemWriter& number(double v);
    ItemWriter& integer(int64_t v) {
        sep();
        char* p = room(24);
        // Rows, columns, codes and pitches: nearly every number of a score is below 1000.
        if (v >= 0 && v < 10) {
            *p = static_cast<char>('0' + v);
            len_ += 1;
        } else if (v >= 10 && v < 100) {
            p[0] = static_cast<char>('0' + v / 10);
            p[1] = static_cast<char>('0' + v % 10);
            len_ += 2;
        } else {
            len_ += integerSlow(p, v);
        }
        return *this;
    }
    ItemWriter& empty();
    // Ends the current line with CR LF.
    ItemWriter& endLine() {
        char* p = room(2);
        p[0] = '\r';
        p[1] = '\n';
        len_ += 2;
        lineStarted_ = false;
        return *this;
    }

    // For a caller that writes whole lines of its own, many of them: room for
    // n bytes at the end, filled from the pointer returned up to the end
    // given to lineDone.  The line must end with CR LF.
    char* lineRoom(qsizetype n) { return room(n); }
    void lineDone(const char* end) { len_ = end - buf_; }
    // Writes v as integer() spells it; at most 20 bytes.
    static char* putWhole(char* p, int64_t v) {
        if (v >= 0 && v < 10) {
            *p = static_cast<char>('0' + v);
            return p + 1;
        }
        if (v >= 10 && v < 100) {
            p[0] = static_cast<char>('0' + v / 10);
            p[1] = static_cast<char>('0' + v % 10);
            return p + 2;
        }
        if (v >= 100 && v < 10000) {
            // Codes and pitches, and the line numbers of a long score.
            const int n = v < 1000 ? 3 : 4;
            for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
            return p + n;
        }
        return p + integerSlow(p, v);
    }

    // Room for about n bytes more, taken at once instead of by doubling.
    void reserve(qsizetype n) {
        if (len_ + n <= cap_) return;
        out_.resize(len_ + n);
        buf_ = out_.data();
        cap_ = out_.size();
    }

    const QByteArray& bytes() const {
        out_.resize(len_);
        cap_ = len_;  // the next write takes the buffer afresh
        return out_;
    }
    // Characters the code page could not carry (written as '?').
    int lostCharacters() const { return lost_; }

    // A double quote would end the string early for every reader of the format;
    // it is written as the full-width quotation mark instead (or two apostrophes
    // when the code page lacks that mark).
    QString quoteSafe(const QString& s) const;

private:
    // Room for n more bytes at the end; the buffer grows by doubling, so a
    // score of millions of items is written without an allocation per item.
    char* room(qsizetype n) {
        if (len_ + n > cap_) grow(n);
        return buf_ + len_;
    }
    void grow(qsizetype n);
    ItemWriter& strSlow(const QString& s);
    static qsizetype integerSlow(char* p, int64_t v);
    void put(const char* s, qsizetype n);
    void put(char c) {
        *room(1) = c;
        ++len_;
    }
    void sep() {
        if (lineStarted_) put(',');
        lineStarted_ = true;
    }
    // Bytes written so far; out_ is only the buffer, cut to this size by bytes().
    mutable QByteArray out_;
    char* buf_ = nullptr;
    qsizetype len_ = 0;
    mutable qsizetype cap_ = 0;
    const CodePage& cp_;
    bool lineStarted_ = false;
    int lost_ = 0;
    QString quoteStandIn_;
    // The last text that needed the converter, its bytes and the characters it lost.
    QString lastText_;
    QByteArray lastEncoded_;
    int lastLost_ = 0;
};

// Shortest invariant spelling of a number that reads back to the same float.
QByteArray formatSingle(float v);
QByteArray formatNumber(double v);
// Parses an unquoted numeric item; throws VbError(TypeMismatch) when it is not a number.
double parseNumber(const char* data, qsizetype size);

}  // namespace lumi
