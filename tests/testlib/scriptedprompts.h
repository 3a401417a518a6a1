/*
 * Answers the window's questions from a queue that the test fills beforehand. Each expect call
 * appends one answer tagged with its kind; each override records the question first and then has
 * take() compare that kind with the head of the queue. The order therefore counts across kinds,
 * not just within one. Checking allAnswered() at the end finds expected questions that never came.
 */
#pragma once

#include "ui/userprompts.h"

#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTest>

// Prompts for headless window tests: each question must have been expected, in order, with its
// answer queued beforehand; every question is recorded. A question nobody expected fails the
// running test function.
class ScriptedPrompts : public ui::UserPrompts
{
public:
    enum class Kind { YesNo, SaveFile, OpenFile, Error };

    struct Question
    {
        Kind kind;
        QString title;
        QString text; // the question, the filter or the error text
        QString defaultSuffix;
        QString proposedName;
    };

    // The answer travels as text: non-empty means yes, empty means no. take() also returns an
    // empty string for an unexpected question, so that one is answered no.
    void expectYesNo(bool answer) { m_answers.enqueue({Kind::YesNo, answer ? QStringLiteral("yes") : QString()}); }
    void expectSaveFile(const QString &path) { m_answers.enqueue({Kind::SaveFile, path}); }
    void expectOpenFile(const QString &path) { m_answers.enqueue({Kind::OpenFile, path}); }
    void expectError() { m_answers.enqueue({Kind::Error, QString()}); }

    const QList<Question> &questions() const { return m_questions; }
    bool allAnswered() const { return m_answers.isEmpty(); }

    bool askYesNo(const QString &title, const QString &text) override
    {
        m_questions.append({Kind::YesNo, title, text, {}, {}});
        return !take(Kind::YesNo).isEmpty();
    }
    QString chooseFileToSave(const QString &title, const QString &filter, const QString &defaultSuffix,
                             const QString &proposedName) override
    {
        m_questions.append({Kind::SaveFile, title, filter, defaultSuffix, proposedName});
        return take(Kind::SaveFile);
    }
    QString chooseFileToOpen(const QString &filter) override
    {
        m_questions.append({Kind::OpenFile, {}, filter, {}, {}});
        return take(Kind::OpenFile);
    }
    void reportError(const QString &text) override
    {
        m_questions.append({Kind::Error, {}, text, {}, {}});
        take(Kind::Error);
    }

private:
    struct Answer
    {
        Kind kind;
        QString value;
    };

    QString take(Kind kind)
    {
        // A mismatch leaves the head queued. With a SaveFile answer waiting, a stray askYesNo()
        // fails the test and gets no, while a later chooseFileToSave() still receives its path.
        if (m_answers.isEmpty() || m_answers.head().kind != kind) {
            QTest::qFail("the window asked a question the test did not expect", __FILE__, __LINE__);
            return QString();
        }
        return m_answers.dequeue().value;
    }

    QQueue<Answer> m_answers;
    QList<Question> m_questions;
};
