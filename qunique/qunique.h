// The gateway body of
//   [c, ia, ic] = qunique(a), qunique(a, 'sorted'), qunique(a, 'stable'),
//   qunique(a, 'rows'), qunique(a, 'rows', 'stable')
// over a host adapter (MexHost or OctHost), with MATLAB's answers: c the
// distinct values (rows) of a, of a's class, sorted or in order of first
// appearance; ia the first position of each, ic each element's (row's) place
// in c, both double columns. a is a numeric, logical or char array, read
// through the value layer (values/values.h), or a cell array of texts or a
// string array. Options come in any order and letter case. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/message.h"
#include "unique.h"
#include "values/values.h"

// The options of a call.
struct UniqueOptions {
    UniqueOrder order;
    bool rows;
};

// The options from the inputs after a: each 'sorted', 'stable' or 'rows' in
// any letter case; any other text, or an input that is no text, is
// badOption; 'sorted' with 'stable' is conflictingOptions.
template <class Host>
UniqueOptions uniqueOptionsOf(Host& host) {
    bool sorted = false;
    bool stable = false;
    bool rows = false;
    for (int arg = 1; arg < host.inputCount(); ++arg) {
        OptionText option;
        if (!host.optionText(arg, option)) {
            MessageText m;
            m.add("Options are the texts 'sorted', 'stable' and 'rows'; input ").number(uint64_t(arg + 1));
            m.add(" is ");
            host.describe(arg, m);
            m.add(".");
            host.fail("qunique:badOption", m.text());
        }
        if (isOption(option, "sorted")) {
            sorted = true;
        } else if (isOption(option, "stable")) {
            stable = true;
        } else if (isOption(option, "rows")) {
            rows = true;
        } else {
            MessageText m;
            m.add("Unknown option ").quoted(option.text, option.length);
            m.add("; the options are 'sorted', 'stable' and 'rows'.");
            host.fail("qunique:badOption", m.text());
        }
    }
    if (sorted && stable)
        host.fail("qunique:conflictingOptions", "The options 'sorted' and 'stable' exclude each other; give one.");
    return UniqueOptions{stable ? UniqueOrder::Stable : UniqueOrder::Sorted, rows};
}

// The answer columns a run asks for: ic (output 3) first, ia (output 2)
// once the groups are counted.
template <class Host>
struct UniqueStorage {
    Host& host;
    double* ia = nullptr;
    double* groupColumn(size_t n) { return host.doubleColumn(2, n); }
    double* firstColumn(size_t groups) { return ia = host.doubleColumn(1, groups); }
};

template <class Host>
void quniqueGateway(Host& host) {
    host.stopOnInterrupt();
    const int inputs = host.inputCount();
    if (inputs < 1)
        host.fail("qunique:notEnoughInputs",
                  "One input is required: the array a, then, if wanted, 'sorted' or 'stable' and 'rows'.");
    if (inputs > 3) {
        MessageText m;
        m.add("At most three inputs are taken: a, 'sorted' or 'stable', and 'rows'; got ")
            .number(uint64_t(inputs))
            .add(".");
        host.fail("qunique:tooManyInputs", m.text());
    }
    if (host.outputCount() > 3) {
        MessageText m;
        m.add("At most three outputs are returned: c, ia and ic; ")
            .number(uint64_t(host.outputCount()))
            .add(" were asked for.");
        host.fail("qunique:tooManyOutputs", m.text());
    }
    const UniqueOptions options = uniqueOptionsOf(host);
    const ArgKind kind = host.kind(0);
    const bool texts = kind.klass == ArgClass::Cell || kind.klass == ArgClass::String;
    if ((!texts && !isValueClass(kind.klass)) || kind.sparse || kind.complex) {
        MessageText m;
        m.add("A must be a full real numeric, logical or char array, a cell array of texts or a string array; got ");
        host.describe(0, m);
        m.add(kind.sparse    ? ". Use full(a)."
              : kind.complex ? ". qunique compares real values: use unique(a) for complex ones."
                             : ".");
        host.fail("qunique:unsupportedClass", m.text());
    }
    if (options.rows && (texts || host.ndims(0) > 2)) {
        MessageText m;
        m.add("'rows' takes a numeric, logical or char matrix; got ");
        host.describe(0, m);
        m.add(texts ? ". Leave 'rows' out for texts." : ". Reshape it to two dimensions first.");
        host.fail("qunique:rowsNotMatrix", m.text());
    }
    if (kind.count >= (uint64_t{1} << 32)) {
        MessageText m;
        m.add("A must have fewer than 2^32 elements; got ").number(uint64_t(kind.count)).add(".");
        host.fail("qunique:tooManyElements", m.text());
    }
    // A row vector gives a row c, anything else a column; 'rows' a matrix of
    // a's columns.
    const GatherShape::Form vectorForm =
        host.ndims(0) == 2 && host.dimension(0, 0) == 1 ? GatherShape::Row : GatherShape::Column;
    auto memory = host.scratch();
    UniqueStorage<Host> storage{host};
    if (texts) {
        host.textCell(0);
        const size_t n = host.count(0);
        const auto cellTexts = host.texts(0);
        const UniqueCall call{n, options.order, uniqueThreads(n, [&] { return host.threads(); })};
        const UniqueResult result = uniqueTextsRun(cellTexts, call, memory, storage);
        // A stopped call assigns nothing: the host raises the interrupt.
        if (callStopped()) {
            host.releaseTexts();
            return;
        }
        if (result.notText != 0) {
            host.releaseTexts();
            MessageText m;
            m.add("A cell array must hold texts (char rows) alone; element ").number(uint64_t(result.notText));
            m.add(" is none. Use cellfun(@ischar, a) to find such elements.");
            host.fail("qunique:cellNotTexts", m.text());
        }
        // c is a's elements at ia, taken before the texts (and the cell a
        // string array gave) are released.
        host.gathered(0, 0, storage.ia, result.groups, GatherShape{vectorForm, 1, 0});
        host.releaseTexts();
        return;
    }
    const values::ValueMatrix matrix = host.valueMatrix(0);
    const size_t n = options.rows ? matrix.rows : matrix.run.count;
    // A row of k columns is the work of k elements.
    const size_t work = options.rows ? n * matrix.cols : n;
    const UniqueCall call{n, options.order, uniqueThreads(work, [&] { return host.threads(); })};
    const UniqueResult result =
        values::withValueKeys(matrix.run.kind, matrix.run.kind, matrix.run.data, [&](auto keys) {
            return options.rows
                       ? uniqueRowsRun(values::rowKeysOf(keys, matrix.rows, matrix.cols), call, memory, storage)
                       : uniqueWordsRun(keys, call, memory, storage);
        });
    if (callStopped()) return;
    host.gathered(0, 0, storage.ia, result.groups,
                  options.rows ? GatherShape{GatherShape::Rows, matrix.cols, matrix.rows} : GatherShape{vectorForm, 1, 0});
}
