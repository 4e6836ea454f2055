// Runs the fuzz target once over every file named (or in every folder named):
// the corpus as a regression test, without libFuzzer.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

// Declared by hand because the fuzz target linked in defines it; C linkage makes the names match.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        QStringList paths;
        if (QFileInfo(arg).isDir()) {
            // Sorted by name for a repeatable order; subfolders are not entered.
            for (const QString& name : QDir(arg).entryList(QDir::Files, QDir::Name)) paths << QDir(arg).filePath(name);
        } else {
            paths << arg;
        }
        for (const QString& p : paths) {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(p));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            // Printed before the run, so that if the target aborts, the last name shown is the
            // input that did it.
            std::fprintf(stderr, "%s\n", qPrintable(QFileInfo(p).fileName()));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            ++files;
        }
    }
    std::fprintf(stderr, "%d files, all read, saved and read back\n", files);
    // A run that found no files fails with 2, so an empty corpus folder cannot pass as a success.
    return files > 0 ? 0 : 2;
}
