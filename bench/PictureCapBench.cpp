// Pictures and work bodies from other people, as the GUI thread meets them: a
// 20000 x 20000 PNG of one colour (1.2 MB) as avatar, chat picture and work
// cover, a 64-megapixel one that is read on a pool thread, and a work body of
// 10,000 unterminated picture tags opened in the reader's document. Set
// against Qt's reader decoding the same picture scaled (what the views did
// before: on the GUI thread), and the reader's own pattern on the body.
// Heap: the largest resident size a child process reaches doing it once.
#include "bench/RatioReporter.h"
#include "client/chat/ChatImage.h"
#include "client/framework/OutsideHtml.h"
#include "client/framework/OutsideTextDocument.h"
#include "client/framework/PictureFile.h"
#include "client/litework/reader/LwWorkBrower.h"
#include "richcore/text/EmoticonCache.h"
#include "testing/net/FakePictureServer.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegExp>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

std::string g_huge;  // 20000 x 20000
std::string g_large; // 8192 x 8192: 64 megapixels, read on a pool thread

std::string writePng(const char* name, int side)
{
    const std::string path = std::string("/tmp/picturecapbench-") + name + ".png";
    std::ofstream(path, std::ios::binary) << ovtest::plainPng(side, side);
    return path;
}

std::string unterminatedTags(int count)
{
    std::string body = "<p>";
    for (int i = 0; i < count; ++i)
        body += "<img id=" + std::to_string(i % 100) + ">";
    return body + "</p>";
}

// The largest resident size, in MB, that a child doing work once adds to the
// size it had before.
double childPeakMegabytes(const std::function<void()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const double grown = (after.ru_maxrss - before.ru_maxrss) / 1024.0;
        (void)!::write(pipeFds[1], &grown, sizeof grown);
        ::_exit(0);
    }
    double grown = 0;
    (void)!::read(pipeFds[0], &grown, sizeof grown);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return grown;
}

void BM_RawScaledDecodeHuge(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(g_huge));
        reader.setScaledSize(kChatImageBox);
        benchmark::DoNotOptimize(reader.read());
    }
}

void BM_AvatarHuge(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readPictureFile(QString::fromStdString(g_huge), kAvatarBox, kAvatarPixelCap));
}

void BM_ChatPictureHuge(benchmark::State& state)
{
    for (auto _ : state) {
        OutsideTextDocument document;
        document.setPictureBox(kChatImageBox);
        benchmark::DoNotOptimize(
            document.addPicture(QUrl(QStringLiteral("huge")), QString::fromStdString(g_huge)));
    }
}

// The GUI thread's part of a cover: its header, then the pool takes over. The
// pool's decode is waited for untimed after each cover, so that covers do not
// pile up in the pool; the count is fixed, since each one costs a decode.
void BM_CoverLargeGuiThread(benchmark::State& state)
{
    QObject receiver;
    for (auto _ : state) {
        QImage now;
        QSize shown;
        readPictureFileSoon(&receiver, QString::fromStdString(g_large), QSize(1024, 512), &now, &shown,
                            [](const QImage&) {});
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}

// What the pool thread then does.
void BM_CoverLargePoolThread(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readPictureFile(QString::fromStdString(g_large), QSize(1024, 512), kPicturePixelCap));
}

const EmoticonCache& emoticons()
{
    static const EmoticonCache table(std::string{});
    return table;
}

// The reader opening the body: emoticon tags replaced, pictures past the cap
// left out, HTML into its document, laid out at the reader's width.
void BM_WorkBodyOpen(benchmark::State& state)
{
    const std::string body = unterminatedTags(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OutsideTextDocument document;
        document.setHtml(
            withPictureCap(QString::fromStdString(LwWorkBrower::emoticonTagsReplaced(body, emoticons()))));
        document.setTextWidth(600);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

// The pattern the reader ran before, on the same body.
void BM_RawPatternWorkBody(benchmark::State& state)
{
    const QString body = QString::fromStdString(unterminatedTags(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        QRegExp tags(QStringLiteral("<img.*id=\\\"([^\"]+)\\\".*/>"));
        benchmark::DoNotOptimize(tags.indexIn(body, 0));
    }
}

BENCHMARK(BM_RawScaledDecodeHuge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AvatarHuge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatPictureHuge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverLargeGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoverLargePoolThread)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorkBodyOpen)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPatternWorkBody)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_huge = writePng("huge", 20000);
    g_large = writePng("large", 8192);
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* label = "pictures from others";
    orvanbench::PrintAgainstGoal(label, "20000x20000 avatar on the GUI thread",
                                 reporter.time("BM_AvatarHuge"), 200, " ms");
    orvanbench::PrintAgainstGoal(label, "20000x20000 chat picture on the GUI thread",
                                 reporter.time("BM_ChatPictureHuge"), 200, " ms");
    orvanbench::PrintAgainstGoal(label, "64-megapixel cover on the GUI thread",
                                 reporter.time("BM_CoverLargeGuiThread/iterations:5"), 200, " ms");
    orvanbench::PrintAgainstGoal(label, "work body of 10,000 unterminated tags opened",
                                 reporter.time("BM_WorkBodyOpen/10000"), 100, " ms");
    std::printf("%s: before, Qt's scaled read of the 20000x20000 picture on the GUI thread: %.0f ms; the old "
                "pattern on 2,000 tags: %.0f ms\n",
                label, reporter.time("BM_RawScaledDecodeHuge/iterations:1"),
                reporter.time("BM_RawPatternWorkBody/2000/iterations:1"));
    const QString huge = QString::fromStdString(g_huge);
    const QString large = QString::fromStdString(g_large);
    orvanbench::PrintAgainstGoal(
        label, "20000x20000 avatar, heap",
        childPeakMegabytes([&] { readPictureFile(huge, kAvatarBox, kAvatarPixelCap); }), 20, " MB");
    orvanbench::PrintAgainstGoal(
        label, "64-megapixel cover read on the pool, heap",
        childPeakMegabytes([&] { readPictureFile(large, QSize(1024, 512), kPicturePixelCap); }), 20, " MB");
    benchmark::Shutdown();
    std::remove(g_huge.c_str());
    std::remove(g_large.c_str());
    return 0;
}
