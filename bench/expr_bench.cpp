// Micro-benchmarks of the evaluator on a short and on a 250-character expression.
#include <benchmark/benchmark.h>

#include <string>

#include "calc/expr.h"

static std::string long_expression()
{
    std::string text = "1";
    while (text.size() + 8 <= 250)
        text += "+2*(3-4)";
    return text;
}

static void BM_expr_eval(benchmark::State& state)
{
    std::string text = state.range(0) == 0 ? "(17+5)*3-2^4/2" : long_expression();
    for (auto _ : state)
        benchmark::DoNotOptimize(expr_eval(text.c_str()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(std::to_string(text.size()) + " characters");
}
BENCHMARK(BM_expr_eval)->Arg(0)->Arg(1);
