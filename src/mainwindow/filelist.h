#pragma once

#include <QObject>
#include <QStringList>

// The names, without folder, of the files of one folder that match a pattern ("*.jpg;*.png"),
// sorted by name. It lies behind a pick list and is never shown.
class FileList : public QObject
{
    Q_OBJECT

public:
    FileList(const QString &objectName, const QString &pattern, QObject *parent);

    // Lists folder afresh; a missing or unreadable folder gives no names.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    QString pattern() const { return m_pattern; }
    const QStringList &names() const { return m_names; }
    qsizetype count() const { return m_names.size(); }

private:
    QString m_pattern;
    QString m_folder;
    QStringList m_names;
};
