// What the gateway bodies share about the form of a call: the counts of
// inputs and outputs of the lookups and their trailing option, the console
// of a quiet call, and the errors that name an argument the call received.
// Each is written over a host adapter (MexHost or OctHost) and raises its
// errors through it, with a message of its own making (message.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/message.h"

// The console of a call asked to be quiet: it takes every line and prints
// none, so the passes answer exactly as they would aloud.
struct QuietConsole {
    // Nothing it is given is printed, so the threaded passes need not
    // format their lines for it.
    static constexpr bool kPrintsNothing = true;
    template <class Text>
    void operator()(const char*, const Text&) const {}
    void write(const char*, size_t) const {}
};

// Runs run(console) with the call's console, or with the quiet one when the
// call asked for quiet.
template <class Host, class Run>
void runWithConsole(Host& host, bool quiet, Run&& run) {
    if (quiet)
        run(QuietConsole{});
    else
        run(host.console());
}

// What a core's run asks of the host besides plain memory, when it needs
// it: the answer columns (output 0, the ordinals; output 1, the positions)
// and zero-filled blocks of the call.
template <class Host>
struct HostStorage {
    Host& host;
    double* answers(size_t rows) { return host.doubleColumn(0, rows); }
    double* positions(size_t rows) { return host.doubleColumn(1, rows); }
    template <class Record>
    Record* zeroed(size_t count) {
        return host.template zeroed<Record>(count);
    }
};

// The error identifiers of a lookup's call form, each "NAME:reason".
struct LookupCallIds {
    const char* notEnoughInputs;
    const char* tooManyInputs;
    const char* tooManyOutputs;
    const char* badOption;
};

// The one option a lookup takes, as a trailing text in the style of
// unique(x, 'stable').
constexpr const char kQuietOption[] = "quiet";

// Checks the form NAME(keys, queries) or NAME(keys, queries, 'quiet') with
// at most two outputs, ordinals and positions, and tells whether the call is
// quiet. A third input must be the option, in any letter case: any other
// text, or an input of any other kind, is badOption.
template <class Host>
bool lookupCallIsQuiet(Host& host, const LookupCallIds& ids) {
    const int inputs = host.inputCount();
    if (inputs < 2) {
        MessageText m;
        m.add("Two inputs are required: keys and queries; got ").number(uint64_t(inputs)).add(".");
        host.fail(ids.notEnoughInputs, m.text());
    }
    if (inputs > 3) {
        MessageText m;
        m.add("At most three inputs are taken: keys, queries and the option '")
            .add(kQuietOption)
            .add("'; got ")
            .number(uint64_t(inputs))
            .add(".");
        host.fail(ids.tooManyInputs, m.text());
    }
    if (host.outputCount() > 2) {
        MessageText m;
        m.add("At most two outputs are returned: ordinals and positions; ")
            .number(uint64_t(host.outputCount()))
            .add(" were asked for.");
        host.fail(ids.tooManyOutputs, m.text());
    }
    if (inputs < 3) return false;
    OptionText option;
    if (host.optionText(2, option)) {
        if (isOption(option, kQuietOption)) return true;
        MessageText m;
        m.add("Unknown option ").quoted(option.text, option.length);
        m.add("; the only option is '").add(kQuietOption).add("'.");
        host.fail(ids.badOption, m.text());
    }
    const ArgClass klass = host.kind(2).klass;
    const bool text = klass == ArgClass::Char || klass == ArgClass::String;
    MessageText m;
    m.add(text ? "The option must be one text, '" : "The third input must be the option '")
        .add(kQuietOption)
        .add("'; got ");
    host.describe(2, m);
    m.add(".");
    host.fail(ids.badOption, m.text());
}

// Fails because argument `arg`, named `role` ("Keys", "Values"), is not a
// run of 8-byte words, naming what it is and what to do: convert numbers
// with `convert` (a whole sentence), or, for texts, use what `forTexts` says.
template <class Host>
[[noreturn]] void failNotWords(Host& host, const char* id, int arg, const char* role, const char* convert,
                               const char* forTexts) {
    const ArgClass klass = host.kind(arg).klass;
    MessageText m;
    m.add(role).add(
        " must be a real int64 or uint64 array (a double array is read as its raw 8-byte words); got ");
    host.describe(arg, m);
    m.add(". ");
    const bool texts = klass == ArgClass::Char || klass == ArgClass::Cell || klass == ArgClass::String;
    m.add(texts ? forTexts : convert);
    host.fail(id, m.text());
}
