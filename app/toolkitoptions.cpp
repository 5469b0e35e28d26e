/*
 * Filters an argument list against a table of the toolkit's option names, dropping each match
 * together with the value it takes. Everything else, unknown options included, passes through in
 * order.
 */
#include "toolkitoptions.h"

#include <algorithm>
#include <iterator>

namespace {

struct ToolkitOption
{
    const char *name;
    bool takesValue;
};

// Qt takes each with one dash or two; a value follows as the next argument or after "=".
// From "display" on they are those of the X11 platform plugin.
constexpr ToolkitOption Options[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"qwindowicon", true},   {"qwindowtitle", true},
    {"session", true},       {"style", true},
    {"stylesheet", true},    {"reverse", false},
    {"widgetcount", false},  {"testability", false},
    {"display", true},       {"geometry", true},
    {"title", true},         {"icon", true},
    {"name", true},          {"visual", true},
    {"nograb", false},       {"dograb", false},
};

// Gives the table entry, or null without a leading dash or a whole-name match. *valueAttached is
// written only after a dash is seen, so the caller sets it beforehand.
const ToolkitOption *toolkitOption(const QString &argument, bool *valueAttached)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    *valueAttached = equals >= 0;
    if (equals >= 0)
        name.truncate(equals);
    const auto found = std::find_if(std::begin(Options), std::end(Options),
                                    [&](const ToolkitOption &o) { return name == o.name; });
    return found == std::end(Options) ? nullptr : found;
}

} // namespace

namespace ToolkitOptions {

QStringList withoutToolkitOptions(const QStringList &arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool valueAttached = false;
        // Argument 0 is the program's own name and is kept whatever it looks like.
        const ToolkitOption *option =
            i > 0 ? toolkitOption(arguments.at(i), &valueAttached) : nullptr;
        // "-style fusion" drops two arguments, "--style=fusion" and "-reverse" one each; if the
        // value is missing at the end, the extra step just ends the loop.
        if (!option)
            rest << arguments.at(i);
        else if (option->takesValue && !valueAttached)
            ++i;
    }
    return rest;
}

} // namespace ToolkitOptions
