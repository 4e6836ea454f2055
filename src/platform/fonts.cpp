#include "fonts.h"
#include "perthread.h"

#include "files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSet>
#include <QHash>
#include <QFont>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include <strings.h>
#include <sys/mman.h>

namespace lumi {

namespace {
// The music fonts are a few hundred kilobytes; no font file comes near this.
constexpr qint64 kMaxFontFileBytes = 32ll << 20;

// The font database is asked once: every text the repaint and the print run
// draw resolves its family, and asking Qt each time dominated a print run.
// Fonts registered by the program itself refresh it.
struct FamilyCache {
    QStringList list;
    QSet<QString> set;
    bool valid = false;
};
FamilyCache& familyCache() {
    // The caches here are one per thread: pictures are also drawn on threads
    // of their own, and a raw font may only be used on the thread that made it.
    static PerThread<FamilyCache> perThread;
    FamilyCache& c = perThread.get();
    if (!c.valid) {
        c.list = QFontDatabase::families();
        c.set = QSet<QString>(c.list.begin(), c.list.end());
        c.valid = true;
    }
    return c;
}
void forgetFamilies() { familyCache().valid = false; }
}  // namespace

namespace {

// Windows font names of the Windows-era scores and settings, and what stands in
// for them here.  The names stay as they are in files; only drawing uses these.
const struct {
    const char* windowsName;
    const char* family;
} kFontMap[] = {
    {"細明體", "AR PL UMing TW"},      {"新細明體", "AR PL UMing TW"},   {"細明體_HKSCS", "AR PL UMing HK"},
    {"MingLiU", "AR PL UMing TW"},     {"PMingLiU", "AR PL UMing TW"},   {"宋体", "AR PL UMing CN"},
    {"新宋体", "AR PL UMing CN"},      {"SimSun", "AR PL UMing CN"},     {"NSimSun", "AR PL UMing CN"},
    {"標楷體", "AR PL UMing TW"},      {"楷体", "AR PL UMing CN"},       {"KaiTi", "AR PL UMing CN"},
    {"仿宋", "AR PL UMing CN"},        {"黑体", "WenQuanYi Zen Hei"},    {"SimHei", "WenQuanYi Zen Hei"},
    {"微軟正黑體", "WenQuanYi Zen Hei"}, {"微软雅黑", "WenQuanYi Zen Hei"}, {"Microsoft YaHei", "WenQuanYi Zen Hei"},
    {"Microsoft JhengHei", "WenQuanYi Zen Hei"}, {"Arial", "Liberation Sans"}, {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}, {"MS Sans Serif", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},         {"Verdana", "DejaVu Sans"},
};

// The Windows names as strings, made once: the repaint and the print run
// resolve a family for every text they draw.
const QHash<QString, QString>& windowsFontMap() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto& e : kFontMap) m.insert(QString::fromUtf8(e.windowsName), QString::fromUtf8(e.family));
        return m;
    }();
    return map;
}

}  // namespace

QStringList Fonts::searchFolders() {
    QStringList dirs;
    dirs << ProgramFolder();
    const QString app = QCoreApplication::applicationDirPath();
    if (!app.isEmpty()) {
        dirs << app << app + QStringLiteral("/../share/lumiscore") << app + QStringLiteral("/../fonts")
             << app + QStringLiteral("/../../fonts");
    }
#ifdef LUMI_FONT_DIR
    dirs << QStringLiteral(LUMI_FONT_DIR);
#endif
    return dirs;
}

bool Fonts::isMusicFont(const QString& family) {
    return family.compare(QLatin1String("Lxfont1"), Qt::CaseInsensitive) == 0 ||
           family.compare(QLatin1String("Lxfont2"), Qt::CaseInsensitive) == 0;
}

QString Fonts::musicFontFile(const QString& family) {
    static PerThread<QHash<QString, QString>> perThread;
    QHash<QString, QString>& cache = perThread.get();
    const QString key = family.toLower();
    auto it = cache.find(key);
    if (it != cache.end() && QFileInfo::exists(*it)) return *it;
    const QString file = key == QLatin1String("lxfont1") ? QStringLiteral("Lxfont1.ttf") : QStringLiteral("Lxfont2.ttf");
    for (const QString& dir : searchFolders()) {
        const QString p = QDir(dir).filePath(file);
        if (QFileInfo(p).isFile()) {
            cache.insert(key, p);
            return p;
        }
    }
    return {};
}

bool Fonts::registerMusicFonts() {
    bool ok = true;
    for (const char* fam : {"Lxfont1", "Lxfont2"}) {
        const QString family = QString::fromLatin1(fam);
        if (QFontDatabase::families().contains(family)) continue;
        const QString file = musicFontFile(family);
        QByteArray data;
        if (file.isEmpty() || !readRegularFile(file, kMaxFontFileBytes, &data) ||
            QFontDatabase::addApplicationFontFromData(data) < 0)
            ok = false;
        forgetFamilies();
    }
    return ok;
}


QStringList Fonts::installedFamilies() { return familyCache().list; }

bool Fonts::isInstalled(const QString& name) {
    if (name.isEmpty()) return false;
    const QSet<QString>& fams = familyCache().set;
    if (fams.contains(name)) return true;
    const auto it = windowsFontMap().find(name);
    return it != windowsFontMap().end() && fams.contains(*it);
}

QString Fonts::resolveFamily(const QString& name) {
    if (isMusicFont(name)) return name.at(0).toUpper() + name.mid(1).toLower();
    if (familyCache().set.contains(name)) return name;
    return windowsFontMap().value(name, name);
}

QRawFont Fonts::musicRawFont(const QString& family, double pixelSize, bool embeddable) {
    struct Key {
        QString family;
        int size;
        bool embeddable;
        bool operator<(const Key& o) const {
            return std::tie(family, size, embeddable) < std::tie(o.family, o.size, o.embeddable);
        }
    };
    static PerThread<std::map<Key, QRawFont>> perThread;
    std::map<Key, QRawFont>& cache = perThread.get();
    const Key key{family.toLower(), static_cast<int>(pixelSize * 64), embeddable};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QRawFont raw;
    const QString name = resolveFamily(family);
    if (embeddable && familyCache().set.contains(name)) {
        QFont f(name);
        f.setHintingPreference(QFont::PreferDefaultHinting);
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
        raw = QRawFont::fromFont(f);
        if (raw.isValid() && raw.familyName() == name)
            raw.setPixelSize(pixelSize);
        else
            raw = QRawFont();
    }
    if (!raw.isValid()) {
        const QString file = musicFontFile(family);
        QByteArray data;
        if (!file.isEmpty() && readRegularFile(file, kMaxFontFileBytes, &data))
            raw.loadFromData(data, pixelSize, QFont::PreferDefaultHinting);
    }
    cache.emplace(key, raw);
    return raw;
}

int Fonts::releaseFontFilePages() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return 0;
    auto isFontFile = [](const char* path) {
        const char* dot = std::strrchr(path, '.');
        if (!dot) return false;
        for (const char* ext : {".ttf", ".ttc", ".otf", ".otc", ".pfb"})
            if (strcasecmp(dot, ext) == 0) return true;
        return false;
    };
    int released = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long from = 0, to = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) < 3 || pathAt <= 0) continue;
        char* path = line + pathAt;
        path[std::strcspn(path, "\n")] = '\0';
        // Only read-only private mappings of a file: their pages are the
        // file's own and come back unchanged from it.
        if (std::strcmp(perms, "r--p") != 0 || path[0] != '/' || !isFontFile(path)) continue;
        if (madvise(reinterpret_cast<void*>(static_cast<uintptr_t>(from)), static_cast<size_t>(to - from), MADV_DONTNEED) == 0)
            ++released;
    }
    std::fclose(maps);
    return released;
}

}  // namespace lumi
