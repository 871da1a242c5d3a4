#include "calc/expr.h"

#include <cstring>

#include "console/console.h"

const char* expr_text = nullptr;

// The working text in its buffer: at[0] is '(', the text fills at[1] to at[length],
// and at[length + 1] is its terminator.
struct Working {
    char* at;
    size_t length;
};

static const char NO_OPERATOR = '\0';

// An entry of the evaluation stack: a value, or the operator that was pending when a
// '(' was read.
struct Entry {
    bool saved;
    char op;
    int32_t value;
};

// One entry per operand and per '(' at most, and the working text cannot hold more of
// them than it has characters; position 0 is never pushed.
static const size_t STACK_SIZE = EXPR_LIMIT;

struct Sweep {
    Entry stack[STACK_SIZE];
    size_t depth;
    char pending;
};

void expr_too_long()
{
    msg_fatal("Too long expression: %s\n", expr_text);
}

void expr_invalid()
{
    msg_fatal("Invalid expression: %s\n", expr_text);
}

void expr_div_zero()
{
    msg_fatal("Divide by 0 in expression: %s\n", expr_text);
}

static bool is_removed(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte < '%';
}

static bool is_operator(char c)
{
    return c != '\0' && std::strchr("+-*/:%^", c) != nullptr;
}

// The precedence levels, loosest first.
enum Level { NO_LEVEL, ADDITIVE, MULTIPLICATIVE, POWER };

static Level level(char c)
{
    if (c == '+' || c == '-')
        return ADDITIVE;
    if (c == '*' || c == '/' || c == ':' || c == '%')
        return MULTIPLICATIVE;
    return c == '^' ? POWER : NO_LEVEL;
}

// Puts c at position pos, moving the rest and the terminator one place right.
static bool insert(Working* w, size_t pos, char c)
{
    if (w->length == EXPR_LIMIT) {
        expr_too_long();
        return false;
    }
    std::memmove(w->at + pos + 1, w->at + pos, w->length + 2 - pos);
    w->at[pos] = c;
    w->length++;
    return true;
}

// Copies text without its removed bytes and checks that its parentheses pair up.
static bool copy_text(Working* w, const char* text)
{
    int32_t depth = 0;  // bounded by the limit, since every '(' is kept
    w->at[0] = '(';
    w->length = 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == '(')
            depth++;
        else if (*p == ')' && --depth < 0) {
            expr_invalid();
            return false;
        }
        if (is_removed(*p))
            continue;
        if (w->length == EXPR_LIMIT) {
            expr_too_long();
            return false;
        }
        w->at[++w->length] = *p;
    }
    w->at[w->length + 1] = '\0';
    if (depth != 0) {
        expr_invalid();
        return false;
    }
    return true;
}

// A sign at the start of the text or after '(' becomes 0 plus or minus what follows.
static bool put_signs(Working* w)
{
    for (size_t i = 1; w->at[i] != '\0'; i++) {
        if (!is_operator(w->at[i]) || w->at[i - 1] != '(')
            continue;
        if (w->at[i] != '+' && w->at[i] != '-') {
            expr_invalid();
            return false;
        }
        if (!insert(w, i, '0'))
            return false;
        i++;  // onto the sign, which the loop then steps past
    }
    return true;
}

// Walks left from the byte before the operator at o. Stops at the '(' that encloses
// it or at an operator of the same nesting level; position 0 always stops the walk.
static size_t scan_left(const Working* w, size_t o)
{
    int32_t depth = 0;
    for (size_t j = o - 1;; j--) {
        char c = w->at[j];
        if (c == '(')
            depth++;
        else if (c == ')')
            depth--;
        if (depth > 0 || (depth == 0 && is_operator(c)) || j == 0)
            return j;
    }
}

// Walks right from the byte after the operator at o to where its right operand ends:
// the ')' that closes an enclosing group, an operator of the same nesting level, or
// the terminator.
static size_t scan_right(const Working* w, size_t o)
{
    int32_t depth = 0;
    size_t k = o + 1;
    for (; w->at[k] != '\0'; k++) {
        char c = w->at[k];
        if (c == '(')
            depth++;
        else if (c == ')')
            depth--;
        if (depth < 0 || (depth == 0 && is_operator(c)))
            break;
    }
    return k;
}

// Encloses each operator of the given level together with its two operands in
// parentheses wherever the operator in front of its left operand binds less tightly.
static bool group(Working* w, Level op_level)
{
    for (size_t i = 1; w->at[i] != '\0'; i++) {
        if (level(w->at[i]) != op_level)
            continue;
        size_t stop = scan_left(w, i);
        if (!is_operator(w->at[stop]) || level(w->at[stop]) >= op_level)
            continue;
        if (!insert(w, stop + 1, '('))
            return false;
        i++;
        if (!insert(w, scan_right(w, i), ')'))
            return false;
    }
    return true;
}

const char* expr_working_text(const char* text, char (&buffer)[EXPR_BUFFER])
{
    expr_text = text;
    Working w{buffer, 0};
    if (!copy_text(&w, text) || !put_signs(&w) || !group(&w, POWER) || !group(&w, MULTIPLICATIVE))
        return nullptr;
    return buffer + 1;
}

// a to the power b, wrapped. For b below 0 the value is 1 divided by a, truncated,
// |b| times over, which settles after the first division.
static bool power(int32_t a, int32_t b, int32_t* result)
{
    if (b == 0 || a == 1) {
        *result = 1;
    } else if (b > 0) {
        uint32_t base = static_cast<uint32_t>(a), product = 1;
        for (uint32_t e = static_cast<uint32_t>(b); e != 0; e >>= 1) {
            if (e & 1)
                product *= base;
            base *= base;
        }
        *result = static_cast<int32_t>(product);
    } else if (a == 0) {
        expr_div_zero();
        return false;
    } else if (a == -1) {
        *result = (static_cast<uint32_t>(b) & 1) != 0 ? -1 : 1;
    } else {
        *result = 0;
    }
    return true;
}

// The quotient or remainder of a by b, truncated toward zero. The most negative value
// divided by -1 does not fit: its quotient stays the most negative value, its
// remainder is 0.
static bool divide(char op, int32_t a, int32_t b, int32_t* result)
{
    if (b == 0) {
        expr_div_zero();
        return false;
    }
    if (a == INT32_MIN && b == -1)
        *result = op == '%' ? 0 : INT32_MIN;
    else
        *result = op == '%' ? a % b : a / b;
    return true;
}

static bool compute(char op, int32_t a, int32_t b, int32_t* result)
{
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case '+':
        *result = static_cast<int32_t>(ua + ub);
        return true;
    case '-':
        *result = static_cast<int32_t>(ua - ub);
        return true;
    case '*':
        *result = static_cast<int32_t>(ua * ub);
        return true;
    case '^':
        return power(a, b, result);
    default:
        return divide(op, a, b, result);
    }
}

// Stack operations. A missing or misplaced entry arises only from texts without a
// value, such as "()" or "(1)2", and is reported as an invalid expression.
static bool push(Sweep* s, Entry entry)
{
    if (s->depth == STACK_SIZE) {
        expr_invalid();
        return false;
    }
    s->stack[s->depth++] = entry;
    return true;
}

static bool pop_value(Sweep* s, int32_t* value)
{
    if (s->depth == 0 || s->stack[s->depth - 1].saved) {
        expr_invalid();
        return false;
    }
    *value = s->stack[--s->depth].value;
    return true;
}

static bool push_value(Sweep* s, int32_t value)
{
    return push(s, Entry{false, NO_OPERATOR, value});
}

// Replaces the two values on top by the pending operator's result. The operator
// stays pending.
static bool apply(Sweep* s)
{
    if (s->pending == NO_OPERATOR)
        return true;
    int32_t a, b, result;
    return pop_value(s, &b) && pop_value(s, &a) && compute(s->pending, a, b, &result) &&
           push_value(s, result);
}

static bool close_group(Sweep* s)
{
    int32_t value;
    if (!pop_value(s, &value))
        return false;
    if (s->depth == 0 || !s->stack[s->depth - 1].saved) {
        expr_invalid();
        return false;
    }
    s->pending = s->stack[--s->depth].op;
    return push_value(s, value) && apply(s);
}

// Reads the operand that starts at *i: its digits make the value, wrapping; letters
// and the other bytes above '9' are skipped.
static bool read_operand(const char* at, size_t* i, int32_t* value)
{
    uint32_t v = 0;
    for (; at[*i] != '\0' && !is_operator(at[*i]) && at[*i] != '(' && at[*i] != ')'; (*i)++) {
        unsigned char byte = static_cast<unsigned char>(at[*i]);
        if (byte < '0') {
            expr_invalid();
            return false;
        }
        if (byte <= '9')
            v = v * 10 + (byte - '0');
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// The evaluating sweep over the rewritten working text.
static bool sweep(const char* at, int32_t* result)
{
    Sweep s;
    s.depth = 0;
    s.pending = NO_OPERATOR;
    size_t i = 1;
    while (at[i] != '\0') {
        char c = at[i];
        bool ok;
        if (is_operator(c)) {
            ok = !is_operator(at[i + 1]) && at[i - 1] != '(';
            if (!ok)
                expr_invalid();
            s.pending = c;
            i++;
        } else if (c == '(') {
            ok = push(&s, Entry{true, s.pending, 0});
            s.pending = NO_OPERATOR;
            i++;
        } else if (c == ')') {
            ok = close_group(&s);
            i++;
        } else {
            int32_t value;
            ok = read_operand(at, &i, &value) && push_value(&s, value) && apply(&s);
        }
        if (!ok)
            return false;
    }
    if (s.depth != 1 || s.stack[0].saved) {
        expr_invalid();
        return false;
    }
    *result = s.stack[0].value;
    return true;
}

int16_t expr_eval(const char* text)
{
    char buffer[EXPR_BUFFER] = {};
    int32_t value = 0;
    if (expr_working_text(text, buffer) == nullptr || !sweep(buffer, &value))
        return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}
