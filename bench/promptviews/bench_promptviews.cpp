// Streaming cost of the answer view: one chunk appended to an answer of 5, 50 or 200 KB with code
// blocks, re-rendered and painted (offscreen). The frame budget is 16 ms at 50 KB.
#include "prompt/views/MarkdownView.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// About one kilobyte of prose, then a code block of about 1.5 KB; repeated up to the size.
QString answerOfSize(qsizetype bytes)
{
    const QString prose = QStringLiteral(
        "## Step %1\n\nThe function below reads the *configuration* and returns the `parsed` values; it keeps "
        "the old behaviour for callers that pass **no** options, and explains each branch in a comment. "
        "Read it once before you change it, then run the tests again.\n\n- first point of the list\n"
        "- second point, with a [link](https://example.com/docs)\n- third point\n\n");
    QString code = QStringLiteral("```cpp\n");
    for (int line = 0; line < 24; ++line)
        code += QStringLiteral("    if (value_%1 > limit) { return compute(\"text %1\", %1); } // check\n").arg(line);
    code += QStringLiteral("```\n\n");
    QString text;
    for (int block = 0; text.size() < bytes; ++block)
        text += prose.arg(block) + code;
    text.truncate(bytes);
    return text + QStringLiteral("\n\nThe streamed tail paragraph grows here");
}

void BM_AppendChunkAndPaint(benchmark::State& state)
{
    const QString base = answerOfSize(state.range(0) * 1024);
    MarkdownView view;
    view.resize(700, 460);
    view.setText(base);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintBottom = [&] {
        // Where the user watches the answer grow.
        QScrollBar* bar = view.textView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QPainter painter(&frame);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    };
    // The answer so far is already on screen when the next chunk arrives: lay it out once, untimed.
    paintBottom();
    const QString chunk = QStringLiteral(" and one more streamed piece");
    QString text = base;
    for (auto _ : state) {
        text += chunk;
        view.setText(text);
        paintBottom();
        if (text.size() > base.size() + 4096) {
            state.PauseTiming();
            text = base;
            view.setText(text);
            state.ResumeTiming();
        }
    }
    state.counters["blocks"] = view.document()->blockCount();
}

// The same without painting: what the re-render itself costs per chunk.
void BM_AppendChunkOnly(benchmark::State& state)
{
    const QString base = answerOfSize(state.range(0) * 1024);
    MarkdownView view;
    view.resize(700, 460);
    view.setText(base);
    const QString chunk = QStringLiteral(" and one more streamed piece");
    QString text = base;
    for (auto _ : state) {
        text += chunk;
        view.setText(text);
        if (text.size() > base.size() + 4096) {
            state.PauseTiming();
            text = base;
            view.setText(text);
            state.ResumeTiming();
        }
    }
}

} // namespace

BENCHMARK(BM_AppendChunkOnly)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendChunkAndPaint)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
