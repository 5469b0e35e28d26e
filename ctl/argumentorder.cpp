/*
 * Sorts the arguments in one pass into two lists, the options with their values and the command's
 * words, then joins them around a "--", behind which a parser takes "-5" as a plain word.
 */
#include "argumentorder.h"

#include <algorithm>

namespace ArgumentOrder {

namespace {

// The pointer leads into options, so it holds only while that list lives unchanged.
const QCommandLineOption *find(const QList<QCommandLineOption> &options, const QString &name)
{
    const auto found = std::find_if(options.begin(), options.end(), [&](const auto &option) {
        return option.names().contains(name);
    });
    return found == options.end() ? nullptr : &*found;
}

} // namespace

QStringList optionsFirst(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    QStringList front = arguments.mid(0, 1);
    QStringList words;
    bool afterCommand = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("--")) {
            words += arguments.mid(i + 1);
            break;
        }
        const bool isLong = word.startsWith(QLatin1String("--"));
        const bool isShort = !isLong && word.size() > 1 && word.startsWith(QLatin1Char('-'));
        const QString name = isLong ? word.mid(2).section(QLatin1Char('='), 0, 0) : word.mid(1, 1);
        const QCommandLineOption *option = isLong || isShort ? find(options, name) : nullptr;
        // After "tune", "-5" stays a word unless options has a "5"; before any word it goes to the
        // front as an option. A lone "-" is a word too.
        if (!isLong && !(isShort && (option || !afterCommand))) {
            words << word;
            afterCommand = true;
            continue;
        }
        front << word;
        // A value joined on, as in "--port=COM1" or "-pCOM1", leaves the next argument alone.
        const bool valueFollows = option && !option->valueName().isEmpty() &&
                                  (isLong ? !word.contains(QLatin1Char('=')) : word.size() == 2);
        if (valueFollows && i + 1 < arguments.size())
            front << arguments.at(++i);
    }
    return front + QStringList{QStringLiteral("--")} + words;
}

} // namespace ArgumentOrder
