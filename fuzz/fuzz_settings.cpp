// libFuzzer target: any bytes as the settings file load, and once saved the
// values are stable: saving and loading again changes nothing. (Bytes that are
// not GBK become replacement characters on the first load, and "?" once saved.)
#include "tglobal.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList values(const TGlobal &g)
{
    return { g.str_gsmc, g.str_gsdh, g.str_gsdz, g.str_kc, g.strws, g.strdyhs, g.stra2, g.strjyjg, g.strautobf, g.strjczy,
        g.strjxqts, g.strbfts, g.strdyf, g.str_skr };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quvo.ini"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    }
    auto cycle = [&file] {
        TGlobal g(file);
        static_cast<void>(g.nearExpiryDays());
        static_cast<void>(g.automaticCopiesKept());
        if (!g.save())
            std::abort();
        return values(g);
    };
    cycle();
    const QStringList saved = cycle();
    if (cycle() != saved)
        std::abort();
    return 0;
}
