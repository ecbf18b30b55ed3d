// The gateway body of [tf, loc] = qismember(a, s) and qismember(a, s, 'rows'),
// over a host adapter (MexHost or OctHost), with MATLAB's ismember's answers:
// tf, logical, tells for every element of a (every row, with 'rows') whether
// s holds an equal one, and loc, double, the lowest such position in s (0
// for none); both have a's size (one row per row of a with 'rows'; one
// element for a char row against texts).
//
// What is compared: a and s of one class among double, single, int8 to
// uint64, logical and char, element by element (values/values.h: -0 equals
// 0, NaN equals nothing); an integer class against double by exact value;
// with 'rows', whole rows of matrices of as many columns; cell arrays of
// texts (or string arrays) on both sides, or a char row against them as one
// text, a text equal to another when every byte and the length are. Any
// other pairing is qismember:classMismatch, naming both classes and the
// conversion to use. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/message.h"
#include "membership.h"
#include "values/values.h"

namespace qismemberArgs {

constexpr const char kRowsOption[] = "rows";

// The classes qismember reads as texts; isValueClass gives those it reads
// as values.
inline bool isTextsClass(ArgClass klass) {
    return klass == ArgClass::Cell || klass == ArgClass::String;
}

inline const char* sideName(int arg) { return arg == 0 ? "a" : "s"; }

// Fails because two arguments cannot be compared, naming both and what to
// do: `advice` is a whole sentence.
template <class Host>
[[noreturn]] void failMismatch(Host& host, const char* advice) {
    MessageText m;
    m.add("a is ");
    host.describe(0, m);
    m.add(" and s is ");
    host.describe(1, m);
    m.add(", which qismember does not compare. ").add(advice);
    host.fail("qismember:classMismatch", m.text());
}

// Checks the count of elements of a side against the 32-bit positions.
template <class Host>
void checkCount(Host& host, int arg, size_t count) {
    if (count <= membership::kMostElements) return;
    MessageText m;
    m.add(arg == 0 ? "a" : "s").add(" must have fewer than 2^32 elements (rows); got ").number(uint64_t(count));
    m.add(". Split it and call qismember on each part.");
    host.fail("qismember:tooManyElements", m.text());
}

// Whether a char argument stands for one text: a char array of at most one
// row, of two dimensions.
template <class Host>
bool isOneText(Host& host, int arg) {
    return host.kind(arg).klass == ArgClass::Char && host.ndims(arg) == 2 && host.valueMatrix(arg).rows <= 1;
}

}  // namespace qismemberArgs

// Reads one side's texts into views the call holds: a cell's (or string
// array's) elements, or a char argument as one text. Fails with
// qismember:cellNotTexts at an element without text.
template <class Host>
TextView* qismemberTexts(Host& host, int arg, size_t& count) {
    if (!qismemberArgs::isTextsClass(host.kind(arg).klass)) {
        count = 1;
        TextView* view = host.template zeroed<TextView>(1);
        view[0] = host.charText(arg);
        return view;
    }
    host.textCell(arg);
    count = host.count(arg);
    qismemberArgs::checkCount(host, arg, count);
    TextView* views = host.template zeroed<TextView>(count);
    const size_t bad = membership::gatherTexts(host.texts(arg), count, views);
    if (bad < count) {
        MessageText m;
        m.add("Element ").number(uint64_t(bad + 1)).add(" of ").add(qismemberArgs::sideName(arg));
        m.add(" is not a text: a cell array must hold char arrays (or string scalars) alone.");
        host.fail("qismember:cellNotTexts", m.text());
    }
    return views;
}

template <class Host>
void qismemberGateway(Host& host) {
    using namespace qismemberArgs;
    host.stopOnInterrupt();
    const int inputs = host.inputCount();
    if (inputs < 2) {
        MessageText m;
        m.add("Two inputs are required: a and s; got ").number(uint64_t(inputs)).add(".");
        host.fail("qismember:notEnoughInputs", m.text());
    }
    if (inputs > 3) {
        MessageText m;
        m.add("At most three inputs are taken: a, s and the option 'rows'; got ").number(uint64_t(inputs)).add(".");
        host.fail("qismember:tooManyInputs", m.text());
    }
    if (host.outputCount() > 2) {
        MessageText m;
        m.add("At most two outputs are returned: tf and loc; ").number(uint64_t(host.outputCount()));
        m.add(" were asked for.");
        host.fail("qismember:tooManyOutputs", m.text());
    }
    bool rows = false;
    if (inputs == 3) {
        OptionText option;
        if (!host.optionText(2, option)) {
            MessageText m;
            m.add("The third input must be the option 'rows'; got ");
            host.describe(2, m);
            m.add(".");
            host.fail("qismember:badOption", m.text());
        }
        if (!isOption(option, kRowsOption)) {
            MessageText m;
            m.add("Unknown option ").quoted(option.text, option.length).add("; the only option is 'rows'.");
            host.fail("qismember:badOption", m.text());
        }
        rows = true;
    }
    for (int arg = 0; arg < 2; ++arg) {
        const ArgKind kind = host.kind(arg);
        if (!isValueClass(kind.klass) && !isTextsClass(kind.klass)) {
            MessageText m;
            m.add(sideName(arg)).add(" must be a numeric, logical or char array, a cell array of texts or a "
                                     "string array; got ");
            host.describe(arg, m);
            m.add(".");
            host.fail("qismember:unsupportedClass", m.text());
        }
        if (kind.sparse || kind.complex) {
            MessageText m;
            m.add(sideName(arg)).add(" must be full and real; got ");
            host.describe(arg, m);
            m.add(". Use full(").add(sideName(arg)).add("), or compare real and imaginary parts apart.");
            host.fail("qismember:sparseOrComplex", m.text());
        }
    }
    const ArgClass aClass = host.kind(0).klass;
    const ArgClass sClass = host.kind(1).klass;
    const bool withLoc = host.outputCount() >= 2;
    auto memory = host.scratch();

    if (isTextsClass(aClass) || isTextsClass(sClass)) {
        if (rows) {
            MessageText m;
            m.add("The option 'rows' compares numeric, logical or char matrices; got ");
            host.describe(isTextsClass(aClass) ? 0 : 1, m);
            m.add(" as ").add(isTextsClass(aClass) ? "a" : "s").add(". Leave out 'rows' for texts.");
            host.fail("qismember:rowsOfTexts", m.text());
        }
        if ((!isTextsClass(aClass) && !isOneText(host, 0)) || (!isTextsClass(sClass) && !isOneText(host, 1)))
            failMismatch(host, "Texts are compared with texts: cell arrays of texts, string arrays, or a char "
                               "row against them; convert numbers with cellstr(num2str(x(:))), or texts with "
                               "str2double(x).");
        size_t aCount = 0;
        size_t sCount = 0;
        const TextView* aTexts = qismemberTexts(host, 0, aCount);
        const TextView* sTexts = qismemberTexts(host, 1, sCount);
        // A char row against texts is one element; texts keep a's shape.
        const bool aOne = !isTextsClass(aClass);
        uint8_t* tf = aOne ? host.logicalColumn(0, 1) : host.logicalLike(0, 0);
        double* loc = !withLoc ? nullptr : aOne ? host.doubleColumn(1, 1) : host.doubleLike(1, 0);
        membership::Threads threads;
        threads.count = membership::membershipThreads(aCount, sCount, [&] { return host.threads(); });
        membership::textMembershipRun(aTexts, aCount, sTexts, sCount, threads, memory,
                                      membership::Answers{tf, loc});
        host.releaseTexts();
        return;
    }

    const values::ValueMatrix a = host.valueMatrix(0);
    const values::ValueMatrix s = host.valueMatrix(1);
    values::ValueKind domain = a.run.kind;
    if (!values::valueDomain(a.run.kind, s.run.kind, domain)) {
        const values::ValueConversion conversion = values::conversionFor(a.run.kind, s.run.kind);
        MessageText advice;
        advice.add("It compares one class with itself, or an integer class with double; convert one side, as ");
        advice.add(conversion.className).add("(").add(conversion.side).add(").");
        failMismatch(host, advice.text());
    }
    membership::Threads threads;
    if (rows) {
        for (int arg = 0; arg < 2; ++arg) {
            if (host.ndims(arg) == 2) continue;
            MessageText m;
            m.add("With 'rows', ").add(sideName(arg)).add(" must be a matrix of two dimensions; got ");
            host.describe(arg, m);
            m.add(".");
            host.fail("qismember:rowsNotMatrix", m.text());
        }
        const bool anyEmpty = a.run.count == 0 || s.run.count == 0;
        if (a.cols != s.cols && !anyEmpty) {
            MessageText m;
            m.add("With 'rows', a and s must have as many columns; a has ").number(uint64_t(a.cols));
            m.add(" and s ").number(uint64_t(s.cols)).add(".");
            host.fail("qismember:columnsDiffer", m.text());
        }
        checkCount(host, 0, a.rows);
        checkCount(host, 1, s.rows);
        uint8_t* tf = host.logicalColumn(0, a.rows);
        double* loc = withLoc ? host.doubleColumn(1, a.rows) : nullptr;
        // A row of an empty matrix equals nothing: the answers stay false.
        if (anyEmpty) return;
        // Threads by elements, not rows: a row of k columns is the work of k.
        threads.count = membership::membershipThreads(a.run.count, s.run.count, [&] { return host.threads(); });
        membership::rowMembershipRun(a, s, domain, threads, memory, membership::Answers{tf, loc});
        return;
    }
    checkCount(host, 0, a.run.count);
    checkCount(host, 1, s.run.count);
    uint8_t* tf = host.logicalLike(0, 0);
    double* loc = withLoc ? host.doubleLike(1, 0) : nullptr;
    threads.count = membership::membershipThreads(a.run.count, s.run.count, [&] { return host.threads(); });
    membership::valueMembershipRun(a.run, s.run, domain, threads, memory, membership::Answers{tf, loc});
}
