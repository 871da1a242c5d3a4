// Arbitrary texts given to the evaluator with fatal_exit replaced, so that a report
// returns: every input gives a value or exactly one of the three reports, never a
// crash, a hang or a sanitizer report. Texts that are plain decimal expressions with
// + - * / %, parentheses and leading signs are also computed by a small reference
// evaluator below, and the two must agree.
#include <cstdint>
#include <cstring>
#include <string>

#include "calc/expr.h"
#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "platform/out.h"

static std::string printed;

void plat_stdout_write(const char* bytes, size_t count, StdoutKind)
{
    printed.append(bytes, count);
}

void plat_exit(int)
{
    FUZZ_CHECK(!"the evaluator must not end the program here");
}

static int reports;
static void count_report()
{
    reports++;
}

// The reference: recursive descent over the plain grammar, wrapping like the evaluator.
struct Reference {
    const char* p;
    bool ok;
    bool div_zero;
};

static int32_t wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

static int32_t ref_sum(Reference* r);

static int32_t ref_primary(Reference* r)
{
    if (*r->p == '(') {
        r->p++;
        int32_t value = ref_sum(r);
        if (*r->p != ')')
            r->ok = false;
        else
            r->p++;
        return value;
    }
    if (*r->p < '0' || *r->p > '9') {
        r->ok = false;
        return 0;
    }
    uint32_t value = 0;
    while (*r->p >= '0' && *r->p <= '9')
        value = value * 10u + static_cast<uint32_t>(*r->p++ - '0');
    return wrap(value);
}

static int32_t ref_divide(Reference* r, int32_t a, int32_t b, char op)
{
    if (b == 0) {
        r->div_zero = true;
        return 0;
    }
    if (a == INT32_MIN && b == -1)
        return op == '%' ? 0 : INT32_MIN;
    return op == '%' ? a % b : a / b;
}

static int32_t ref_product(Reference* r)
{
    int32_t value = ref_primary(r);
    while (r->ok && (*r->p == '*' || *r->p == '/' || *r->p == '%')) {
        char op = *r->p++;
        int32_t right = ref_primary(r);
        if (!r->ok)
            break;
        value = op == '*' ? wrap(static_cast<uint32_t>(value) * static_cast<uint32_t>(right))
                          : ref_divide(r, value, right, op);
    }
    return value;
}

static int32_t ref_sum(Reference* r)
{
    int32_t value = 0;
    if (*r->p != '+' && *r->p != '-')
        value = ref_product(r);
    while (r->ok && (*r->p == '+' || *r->p == '-')) {
        char op = *r->p++;
        int32_t right = ref_product(r);
        if (!r->ok)
            break;
        uint32_t a = static_cast<uint32_t>(value), b = static_cast<uint32_t>(right);
        value = wrap(op == '+' ? a + b : a - b);
    }
    return value;
}

// The text without the bytes the evaluator drops, when it holds only plain characters.
static bool plain_text(const std::string& text, std::string* kept)
{
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 1 && byte <= 36)
            continue;
        if (std::strchr("0123456789+-*/%()", c) == nullptr)
            return false;
        kept->push_back(c);
    }
    return !kept->empty() && kept->size() <= 80;
}

static void compare_with_reference(const std::string& text, int16_t value)
{
    std::string kept;
    if (!plain_text(text, &kept))
        return;
    Reference r{kept.c_str(), true, false};
    int32_t expected = ref_sum(&r);
    if (!r.ok || *r.p != '\0')
        return;  // outside the plain grammar: only the no-crash check applies
    if (r.div_zero) {
        FUZZ_CHECK(printed.rfind("Divide by 0 in expression: ", 0) == 0);
        return;
    }
    FUZZ_CHECK(reports == 0);
    FUZZ_CHECK(value == static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(expected))));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 400)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the parameter ends at its first NUL, as on a command line
    fatal_exit = count_report;
    reports = 0;
    printed.clear();
    int16_t value = expr_eval(text.c_str());
    FUZZ_CHECK(reports <= 1);
    if (reports == 1) {
        FUZZ_CHECK(value == 0);
        FUZZ_CHECK(printed.rfind("Too long expression: ", 0) == 0 ||
                   printed.rfind("Invalid expression: ", 0) == 0 ||
                   printed.rfind("Divide by 0 in expression: ", 0) == 0);
        FUZZ_CHECK(printed == printed.substr(0, printed.find(':') + 2) + text + "\n");
    } else {
        FUZZ_CHECK(printed.empty());
    }
    compare_with_reference(text, value);
    return 0;
}
