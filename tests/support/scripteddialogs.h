#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user's side of the dialogs, as a test scripts it.
struct ScriptedDialogs
{
    // What the user answers to the questions to come, in turn; once they are used up, the
    // last answer of each question (the one that changes nothing).
    QList<int> answers;
    // What the folder dialogs and the dialogs for a file to save under give, in turn; once
    // they are used up, the user cancels.
    QStringList folders;
    QStringList saveFiles;

    int nextAnswer(const QStringList &choices)
    {
        return answers.isEmpty() ? int(choices.size()) - 1 : answers.takeFirst();
    }
    QString nextFolder() { return folders.isEmpty() ? QString() : folders.takeFirst(); }
    QString nextSaveFile() { return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst(); }
};
