// SPDX-License-Identifier: GPL-3.0-or-later
// The Rich Text reader and writer on documents of several megabytes, made in memory.
#include "platform/rtf.h"

#include <benchmark/benchmark.h>

namespace {

// About 8 MB of paragraphs as word processors write them: groups, control words, \' and \u.
QByteArray wordProcessorDocument()
{
    const QByteArray paragraph = "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 "
                                 "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world \\u1041\\'c1 "
                                 "plain text of some length, as most documents hold}\\par\r\n";
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 A;}}";
    while (rtf.size() < (8 << 20))
        rtf += paragraph;
    return rtf + '}';
}

QString mixedText()
{
    const QString line = QString::fromUtf8("Строка текста\twith Latin, 中文 and {braces}\n");
    QString text;
    while (text.size() < (4 << 20))
        text += line;
    return text;
}

void BM_ReadRtf(benchmark::State& state)
{
    const QByteArray rtf = wordProcessorDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::readRtf(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state)
{
    const QString text = mixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::writeRtf(text, platform::FontValue {}));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
