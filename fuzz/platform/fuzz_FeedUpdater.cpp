// Any update feed a server may send: reading it never crashes or hangs, and a release it names has a
// version that orders consistently against any other (the check announces an update only when newer).
#include "platform/linux/desktop/FeedUpdater.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The messages of a feed the reader rejects would drown the fuzzer's output.
void dropMessages(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray feed(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<FeedUpdater::Release> newest = FeedUpdater::newestRelease(feed);
    if (!newest)
        return 0;
    if (newest->version.isEmpty() || FeedUpdater::compareVersions(newest->version, newest->version) != 0)
        __builtin_trap();
    for (const QString& other : {QStringLiteral("1.0"), QStringLiteral("2.10.3"), QStringLiteral("")}) {
        if (sign(FeedUpdater::compareVersions(newest->version, other))
            != -sign(FeedUpdater::compareVersions(other, newest->version)))
            __builtin_trap();
    }
    return 0;
}
