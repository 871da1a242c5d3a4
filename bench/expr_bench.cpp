// Micro-benchmarks of the evaluator on a short and on a 250-character expression.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "calc/expr.h"

// 250 characters that stay within the working text's limit after the grouping: one
// product, which gains a pair of parentheses, then sums and differences in parentheses,
// which gain nothing.
static std::string long_expression()
{
    std::string text = "17*3";
    while (text.size() + 7 <= 248)
        text += "+(12-7)";
    text += "-1";
    text.append(250 - text.size(), '0');  // digits of the last operand
    return text;
}

static void BM_expr_eval(benchmark::State& state)
{
    std::string text = state.range(0) == 0 ? "(17+5)*3-2^4/2" : long_expression();
    if (text.size() != (state.range(0) == 0 ? 14u : 250u))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(expr_eval(text.c_str()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel(std::to_string(text.size()) + " characters");
}
BENCHMARK(BM_expr_eval)->Arg(0)->Arg(1);
