// Writes korvexd's man page and its shipped configuration file from its own option
// table, so that an option added to korvexd is documented in both without a second list:
//
//   korvexd_docs man TEMPLATE OUT             %OPTIONS% in TEMPLATE becomes the options
//   korvexd_docs conf TEMPLATE OUT key=value  %KEYS% becomes every key the file may set,
//                                             each set to its value or commented out, and
//                                             %COMMAND_LINE_ONLY% the options it may not
//
// Run by the build; not installed.
#include "net/ServerOptions.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text for a roff line: backslashes escaped, and a line that would start with a control
// character kept as text.
QString roffText(QString text)
{
    text.replace(u'\\', u"\\e"_s);
    if (text.startsWith(u'.') || text.startsWith(u'\''))
        text.prepend(u"\\&"_s);
    return text;
}

// A name in roff: its hyphens are minus signs, so that it can be searched and copied.
QString roffName(QString name)
{
    return name.replace(u'-', u"\\-"_s);
}

QString manOptions()
{
    QString roff;
    for (const korvexd::OptionDescription& option : korvexd::serverOptionDescriptions()) {
        roff += u".TP\n"_s;
        if (option.valueName.isEmpty())
            roff += u".B \\-\\-%1\n"_s.arg(roffName(option.name));
        else
            roff += u".BI \\-\\-%1 \" %2\"\n"_s.arg(roffName(option.name), roffText(option.valueName));
        roff += roffText(option.description);
        roff += option.inConfigFile ? u"\nIn the configuration file: \\fB%1\\fR.\n"_s.arg(roffName(option.name))
                                    : u"\nOnly on the command line.\n"_s;
    }
    return roff;
}

// text as "# " comment lines of at most width characters.
QString comment(const QString& text, int width = 88)
{
    QString lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width - 2) {
            lines += u"# "_s + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : u" "_s) + word;
    }
    if (!line.isEmpty())
        lines += u"# "_s + line + u'\n';
    return lines;
}

QString configKeys(const QHash<QString, QString>& values)
{
    QStringList blocks;
    for (const korvexd::OptionDescription& option : korvexd::serverOptionDescriptions()) {
        if (!option.inConfigFile)
            continue;
        const QString example = option.valueName.isEmpty() ? u"true"_s : u"<%1>"_s.arg(option.valueName);
        const auto value = values.constFind(option.name);
        blocks += comment(option.description)
            + (value != values.constEnd() ? u"%1 = %2\n"_s.arg(option.name, *value) : u"#%1 = %2\n"_s.arg(option.name, example));
    }
    return blocks.join(u'\n');
}

QString commandLineOnly()
{
    QStringList names;
    for (const korvexd::OptionDescription& option : korvexd::serverOptionDescriptions()) {
        if (!option.inConfigFile)
            names += u"--"_s + option.name;
    }
    return comment(u"Only on the command line, not in this file: %1."_s.arg(names.join(u", "_s))).chopped(1);
}

bool fail(const QString& message)
{
    std::fprintf(stderr, "korvexd_docs: %s\n", qPrintable(message));
    return false;
}

bool write(const QString& templatePath, const QString& outPath, const QHash<QString, QString>& replacements)
{
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1: %2"_s.arg(templatePath, in.errorString()));
    QString text = QString::fromUtf8(in.readAll());
    for (auto it = replacements.constBegin(); it != replacements.constEnd(); ++it) {
        if (!text.contains(it.key()))
            return fail(u"%1 has no %2"_s.arg(templatePath, it.key()));
        text.replace(it.key(), it.value());
    }
    QFile out(outPath);
    const QByteArray bytes = text.toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
        return fail(u"cannot write %1: %2"_s.arg(outPath, out.errorString()));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    if (arguments.size() < 3 || (arguments.at(0) != u"man"_s && arguments.at(0) != u"conf"_s)) {
        fail(u"usage: korvexd_docs man|conf TEMPLATE OUT [key=value...]"_s);
        return 2;
    }
    if (arguments.at(0) == u"man"_s)
        return write(arguments.at(1), arguments.at(2), {{u"%OPTIONS%\n"_s, manOptions()}}) ? 0 : 1;

    QHash<QString, QString> values;
    for (const QString& setting : arguments.mid(3)) {
        const qsizetype equals = setting.indexOf(u'=');
        if (equals <= 0) {
            fail(u"\"%1\" is no key=value"_s.arg(setting));
            return 2;
        }
        values.insert(setting.left(equals), setting.mid(equals + 1));
    }
    const QList<korvexd::OptionDescription> options = korvexd::serverOptionDescriptions();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const bool isKey = std::any_of(options.cbegin(), options.cend(), [&it](const korvexd::OptionDescription& option) {
            return option.inConfigFile && option.name == it.key();
        });
        if (!isKey) {
            fail(u"%1 is no key of the configuration file"_s.arg(it.key()));
            return 2;
        }
    }
    return write(arguments.at(1), arguments.at(2), {{u"%KEYS%"_s, configKeys(values)}, {u"%COMMAND_LINE_ONLY%"_s, commandLineOnly()}})
        ? 0
        : 1;
}
