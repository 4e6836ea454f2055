#include "codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumi {

struct CodePage::Impl {
    iconv_t toUtf16 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf16 = reinterpret_cast<iconv_t>(-1);
};

static bool isEscape(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

CodePage::CodePage(const QByteArray& name) : name_(name.isEmpty() ? defaultName() : name), impl_(new Impl) {
    impl_->toUtf16 = iconv_open("UTF-16LE", name_.constData());
    impl_->fromUtf16 = iconv_open(name_.constData(), "UTF-16LE");
}

CodePage::~CodePage() {
    if (impl_->toUtf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(impl_->toUtf16);
    if (impl_->fromUtf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(impl_->fromUtf16);
}

QByteArray CodePage::defaultName() {
    const char* env = std::getenv("LUMISCORE_CODEPAGE");
    if (env && *env) return QByteArray(env);
    return QByteArrayLiteral("GB18030");
}

CodePage& CodePage::standard() {
    static CodePage cp;
    return cp;
}

bool CodePage::valid() const {
    return impl_->toUtf16 != reinterpret_cast<iconv_t>(-1) && impl_->fromUtf16 != reinterpret_cast<iconv_t>(-1);
}

QString CodePage::decode(const char* data, qsizetype size) const {
    const auto high = [data](qsizetype k) { return static_cast<unsigned char>(data[k]) >= 0x80; };
    qsizetype i = 0;
    while (i < size && !high(i)) ++i;
    if (i == size) return QString::fromLatin1(data, size);
    if (!valid()) {
        QString out;
        for (qsizetype k = 0; k < size; ++k) {
            const unsigned char b = static_cast<unsigned char>(data[k]);
            out.append(b < 0x80 ? QChar(b) : QChar(char16_t(0xDC00 + b)));
        }
        return out;
    }
    // No byte gives more than one UTF-16 unit (a four-byte character at most two).
    QString out(size, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    for (qsizetype k = 0; k < i; ++k) *o++ = static_cast<char16_t>(data[k]);
    while (i < size) {
        if (!high(i)) {
            *o++ = static_cast<char16_t>(data[i++]);
            continue;
        }
        // Only the runs around bytes from 0x80 up go through the converter: a
        // byte below 0x80 right after one may be its trail byte, but in the
        // multi-byte code pages of these files two such bytes in a row are
        // plain ASCII, and so is everything after them up to the next high byte.
        qsizetype j = i;
        while (j < size) {
            if (high(j)) {
                ++j;
                continue;
            }
            ++j;
            if (j >= size || !high(j)) break;
        }
        iconv(impl_->toUtf16, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(data + i);
        size_t inLeft = static_cast<size_t>(j - i);
        char* outp = reinterpret_cast<char*>(o);
        size_t outLeft = static_cast<size_t>(size - (o - begin)) * sizeof(char16_t);
        while (inLeft > 0) {
            const size_t r = iconv(impl_->toUtf16, &in, &inLeft, &outp, &outLeft);
            if (r != static_cast<size_t>(-1)) break;
            if (errno == EILSEQ || errno == EINVAL) {
                // Keep the offending byte as an escape so writing it back restores it.
                const unsigned char b = static_cast<unsigned char>(*in);
                char16_t esc = char16_t(0xDC00 + b);
                std::memcpy(outp, &esc, 2);
                outp += 2;
                outLeft -= 2;
                ++in;
                --inLeft;
                iconv(impl_->toUtf16, nullptr, nullptr, nullptr, nullptr);
            } else {
                break;  // E2BIG cannot happen: the room above covers every byte
            }
        }
        o = reinterpret_cast<char16_t*>(outp);
        i = j;
    }
    out.truncate(o - begin);
    return out;
}

QByteArray CodePage::encode(QStringView text, int* lost) const {
    QByteArray out;
    out.reserve(text.size() * 2);
    int lostCount = 0;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::vector<char> buf;
    while (i < n) {
        // ASCII and escapes need no conversion.
        const char16_t u = s[i];
        if (u < 0x80) { out.append(static_cast<char>(u)); ++i; continue; }
        if (isEscape(u)) { out.append(static_cast<char>(u - 0xDC00)); ++i; continue; }
        qsizetype j = i;
        while (j < n && s[j] >= 0x80 && !isEscape(s[j])) ++j;
        if (!valid()) {
            for (qsizetype k = i; k < j; ++k) { out.append('?'); ++lostCount; }
            i = j;
            continue;
        }
        iconv(impl_->fromUtf16, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(s + i));
        size_t inLeft = static_cast<size_t>(j - i) * 2;
        buf.assign(inLeft * 4 + 16, 0);
        char* outp = buf.data();
        size_t outLeft = buf.size();
        while (inLeft > 0) {
            const size_t r = iconv(impl_->fromUtf16, &in, &inLeft, &outp, &outLeft);
            if (r != static_cast<size_t>(-1)) break;
            if (errno == EILSEQ || errno == EINVAL) {
                // A character this code page cannot carry: one '?', and say so.
                const char16_t c = *reinterpret_cast<const char16_t*>(in);
                const size_t skip = (c >= 0xD800 && c <= 0xDBFF && inLeft >= 4) ? 4 : 2;
                in += skip;
                inLeft -= skip;
                *outp++ = '?';
                --outLeft;
                ++lostCount;
                iconv(impl_->fromUtf16, nullptr, nullptr, nullptr, nullptr);
            } else {
                break;
            }
        }
        // Flush any shift state.
        iconv(impl_->fromUtf16, nullptr, nullptr, &outp, &outLeft);
        out.append(buf.data(), outp - buf.data());
        i = j;
    }
    if (lost) *lost += lostCount;
    return out;
}

bool CodePage::canEncode(QStringView text) const {
    int lost = 0;
    encode(text, &lost);
    return lost == 0;
}

}  // namespace lumi
