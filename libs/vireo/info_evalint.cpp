// Integer expressions in settings: a recursive-descent parser turns the text into a postfix
// list, and a small stack machine runs it. Everything wraps in 32 bits (computed unsigned, so
// there is no undefined overflow), and the parse is bounded in nesting and list length, so any
// text, however long or malformed, gives a defined value.
#include "vireo/info.h"

#include <cstdint>
#include <cstring>

namespace {

enum
{
    TOK_END = 256,
    OP_PUSH = 257,
    OP_NEG = 258,
    OP_NOT = 259,
};

const int MAX_POSTFIX = 256; // entries of the postfix list; a longer program is cut off
// Nested groups and unary operators. A text of 127 characters (the longest the format was made
// for) nests at most 128 deep, so no such text ever reaches the bound; it only stops texts far
// longer than that from exhausting the call stack.
const int MAX_NESTING = 256;
const int STACK_SLOTS = 40;  // the machine holds at most 39 values; a push onto a full stack is lost

struct Entry
{
    int op;
    uint32_t value;
};

class Evaluator
{
public:
    Evaluator(const char *text) : text(text), len((int)strlen(text)) {}

    int32_t Run()
    {
        pos = -1;
        Next();
        Expression();
        if (token != TOK_END)
            Fail("not an integer expression");
        return Execute();
    }

    // Why the text is not one whole expression that says its value exactly; none when it is.
    const char *Problem() const { return problem; }

private:
    const char *text;
    int len;
    int pos = -1;
    int token = TOK_END;
    bool stopped = false; // a mismatch or a limit ends the parse for good
    int nesting = 0;
    Entry list[MAX_POSTFIX];
    int count = 0;
    const char *problem = nullptr; // the first reason the value is not what the text says

    void Fail(const char *why)
    {
        if (!problem)
            problem = why;
    }

    int CharAt(int p) const { return p >= 0 && p < len ? (int)(signed char)text[p] : 0; }

    void Next()
    {
        if (stopped) {
            token = TOK_END;
            return;
        }
        pos++;
        while (pos < len && text[pos] == ' ')
            pos++;
        token = pos >= len ? TOK_END : (int)(signed char)text[pos];
    }

    void Stop()
    {
        stopped = true;
        token = TOK_END;
    }

    void Match(int t)
    {
        if (token == t) {
            Next();
        } else {
            Fail("not an integer expression");
            Stop();
        }
    }

    void Emit(int op, uint32_t value = 0)
    {
        if (count >= MAX_POSTFIX) {
            Fail("too long an expression");
            Stop();
            return;
        }
        list[count].op = op;
        list[count].value = value;
        count++;
    }

    // Level 1: '|'.
    void Expression()
    {
        if (++nesting > MAX_NESTING) {
            Fail("nested too deep");
            Stop();
            nesting--;
            return;
        }
        Level2();
        while (token == '|') {
            Next();
            Level2();
            Emit('|');
        }
        nesting--;
    }

    // Level 2: '&' and '^'.
    void Level2()
    {
        Level3();
        while (token == '&' || token == '^') {
            int op = token;
            Next();
            Level3();
            Emit(op);
        }
    }

    // Level 3: '+' and '-'.
    void Level3()
    {
        Level4();
        while (token == '+' || token == '-') {
            int op = token;
            Next();
            Level4();
            Emit(op);
        }
    }

    // Level 4: '*' (also written 'x'), '/' and '%'.
    void Level4()
    {
        Primary();
        while (token == '*' || token == 'x' || token == '/' || token == '%') {
            int op = token == 'x' ? '*' : token;
            Next();
            Primary();
            Emit(op);
        }
    }

    void Primary()
    {
        if (token == '(') {
            Match('(');
            Expression();
            Match(')');
            return;
        }
        Operand();
        // The operand reader leaves the position on the character after the operand; stepping
        // back one and re-matching makes that character the current token.
        if (pos > 0)
            pos--;
        Match(token);
    }

    static int DigitValue(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 99;
    }

    // Accumulates digits of the base from the position on; wraps in 32 bits. With 'needed',
    // a number without digits is a problem.
    uint32_t Digits(unsigned base, bool needed = true)
    {
        uint32_t v = 0;
        int start = pos;
        while (pos < len) {
            int d = DigitValue(CharAt(pos));
            if (d >= (int)base)
                break;
            if (v > (UINT32_MAX - (uint32_t)d) / base)
                Fail("a number too large for 32 bits");
            v = v * base + (uint32_t)d;
            pos++;
        }
        if (needed && pos == start)
            Fail("a number without digits");
        return v;
    }

    void SkipBlanks()
    {
        while (pos < len && text[pos] == ' ')
            pos++;
    }

    void Operand()
    {
        int c = token;
        if (c >= '1' && c <= '9') {
            Emit(OP_PUSH, Digits(10));
        } else if (c == '0') {
            pos++;
            if (CharAt(pos) == 'x' || CharAt(pos) == 'X') {
                pos++;
                SkipBlanks();
                Emit(OP_PUSH, Digits(16));
            } else {
                SkipBlanks();
                int start = pos;
                Emit(OP_PUSH, Digits(8, false));
                if (pos > start)
                    Fail("a leading 0 makes it octal");
            }
        } else if (c == '$' || c == '#') {
            pos++;
            SkipBlanks();
            Emit(OP_PUSH, Digits(c == '$' ? 16 : 2));
        } else if (c == '-' || c == '~' || c == '+') {
            // A unary operator takes the whole expression that follows it.
            Next();
            Expression();
            if (c == '-')
                Emit(OP_NEG);
            else if (c == '~')
                Emit(OP_NOT);
        } else {
            // Any other character contributes nothing.
            Fail("not an integer expression");
        }
    }

    int32_t Execute()
    {
        uint32_t stack[STACK_SLOTS] = {};
        int depth = 0;
        auto push = [&](uint32_t v) {
            stack[depth] = v;
            if (depth < STACK_SLOTS - 1)
                depth++;
            else
                Fail("too many pending values");
        };
        // A missing operand reads the bottom slot (0 when nothing was ever stored there).
        auto pop = [&]() -> uint32_t {
            if (depth > 0)
                depth--;
            return stack[depth];
        };
        for (int i = 0; i < count; i++) {
            const Entry &e = list[i];
            switch (e.op) {
            case OP_PUSH: push(e.value); break;
            case OP_NEG: push(0u - pop()); break;
            case OP_NOT: push(~pop()); break;
            default: {
                uint32_t a = pop();
                uint32_t b = pop();
                int32_t sa = (int32_t)a, sb = (int32_t)b;
                uint32_t r = 0;
                switch (e.op) {
                case '+': r = b + a; break;
                case '-': r = b - a; break;
                case '*': r = b * a; break;
                case '&': r = b & a; break;
                case '|': r = b | a; break;
                case '^': r = b ^ a; break;
                case '/':
                    // The one quotient that does not fit wraps to itself.
                    if (sa == 0) {
                        Fail("a division by zero");
                        r = 0;
                    }
                    else if (sa == -1)
                        r = 0u - b;
                    else
                        r = (uint32_t)(sb / sa);
                    break;
                case '%':
                    if (sa == 0)
                        Fail("a division by zero");
                    r = (sa == 0 || sa == -1) ? 0 : (uint32_t)(sb % sa);
                    break;
                }
                push(r);
            }
            }
        }
        return depth > 0 ? (int32_t)stack[depth - 1] : 0;
    }
};

} // namespace

int32_t QEvalInt(const char *text)
{
    return QEvalInt(text, nullptr);
}

int32_t QEvalInt(const char *text, const char **problem)
{
    if (problem)
        *problem = nullptr;
    if (!text || !text[0]) {
        if (problem)
            *problem = "no value";
        return 0;
    }
    Evaluator ev(text);
    int32_t v = ev.Run();
    if (problem)
        *problem = ev.Problem();
    return v;
}
