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
    bool atEnd();
    qsizetype position() const { return pos_; }

    // The next item as written: raw bytes (still in the code page) and whether it was quoted.
    struct Raw {
        const char* data;
        qsizetype size;
        bool quoted;
    };
    Raw next();

    QString readString();
    double readNumber() {
        // Most items of a score are short whole numbers ended by a comma or the
        // line end: read them in one pass; anything else takes the general way.
        const char* d = data_.constData();
        const qsizetype n = data_.size();
        qsizetype p = pos_;
        const bool neg = p < n && d[p] == '-';
        if (neg) ++p;
        const qsizetype digits = p;
        int64_t whole = 0;
        while (p < n && p - digits < 15 && d[p] >= '0' && d[p] <= '9') whole = whole * 10 + (d[p++] - '0');
        if (p == digits || (p < n && d[p] != ',' && d[p] != '\r' && d[p] != '\n')) return readNumberSlow();
        if (p < n && d[p++] == '\r' && p < n && d[p] == '\n') ++p;
        pos_ = p;
        return neg ? -static_cast<double>(whole) : static_cast<double>(whole);
    }
    float readSingle() { return toSingle(readNumber()); }
    int32_t readInt32() { return toInt32(readNumber()); }
    int16_t readInt16() { return toInt16(readNumber()); }
    uint8_t readByte() { return toByte(readNumber()); }

private:
    double readNumberSlow();
    QByteArray data_;
    const CodePage& cp_;
    qsizetype pos_ = 0;
};

class ItemWriter {
public:
    explicit ItemWriter(const CodePage& cp = CodePage::standard());

    ItemWriter& str(const QString& s);
    ItemWriter& single(float v);
    ItemWriter& number(double v);
    ItemWriter& integer(int64_t v);
    ItemWriter& empty();
    // Ends the current line with CR LF.
    ItemWriter& endLine();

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
};

// Shortest invariant spelling of a number that reads back to the same float.
QByteArray formatSingle(float v);
QByteArray formatNumber(double v);
// Parses an unquoted numeric item; throws VbError(TypeMismatch) when it is not a number.
double parseNumber(const char* data, qsizetype size);

}  // namespace lumi
