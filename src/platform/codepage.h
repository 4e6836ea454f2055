// Text in the legacy code page of the Windows-era files.
//
// Score files, settings files and lists keep their text in the code page the
// original program wrote (GB18030 by default; LUMISCORE_CODEPAGE names another,
// e.g. BIG5), so files move both ways between that program and this one.
// Bytes that are not valid in the code page are kept as escape characters
// (U+DC80..U+DCFF, one per byte) and written back unchanged, so a file with a
// stray byte still round-trips exactly.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

namespace lumi {

class CodePage {
public:
    // name: an iconv encoding name; empty = the process default.
    explicit CodePage(const QByteArray& name = {});
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    // The code page named by LUMISCORE_CODEPAGE, or GB18030.
    static QByteArray defaultName();
    // One shared instance for the default code page (not thread-safe: UI thread only).
    static CodePage& standard();

    const QByteArray& name() const { return name_; }
    bool valid() const;

    QString decode(const char* data, qsizetype size) const;
    QString decode(const QByteArray& bytes) const { return decode(bytes.constData(), bytes.size()); }
    // Characters the code page cannot carry become '?' and are counted in *lost.
    QByteArray encode(QStringView text, int* lost = nullptr) const;
    bool canEncode(QStringView text) const;

private:
    struct Impl;
    QByteArray name_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumi
