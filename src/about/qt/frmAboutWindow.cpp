/*
 * Qt window of the about box. The constructor creates the QtForm and QtSystemPrograms adapters
 * that frmAbout works through, then builds the widgets once. showModeless runs Form_Load and
 * brings the window to the front each time it is shown. Both button clicks reach frmAbout through
 * the EventGuard, which wraps each handler with its procedure name. Two LinkLabel links, one to a
 * mail address and one to a web address, can be reached and followed from the keyboard as well as
 * with the mouse.
 */
#include "frmAboutWindow.h"

#include "ui/qt/QtForm.h"
#include "ui/qt/QtSystemPrograms.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The pictures are compiled into this static library; nothing else refers to them, so the
// linker would drop them unless they are registered by name.
static void registerAboutPictures()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function sits at file scope and
    // is called from the constructor before any picture is loaded.
    Q_INIT_RESOURCE(about);
}

namespace korvex {

namespace {

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The label has no text, so its accessible name says what the picture shows.
QLabel* makePicture(const QString& name, const QString& resource, const QString& shows, QWidget* parent)
{
    auto* label = makeLabel(name, QString(), parent);
    label->setAccessibleName(shows);
    label->setPixmap(QPixmap(resource));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

// A link the user reaches with Tab and follows with Enter or Space; a screen reader says its
// text and what following it does. Tab leaves it at once: a label's own walk through its
// links would hold Shift+Tab in a label of one link.
class LinkLabel final : public QLabel {
public:
    // Target and text are both HTML-escaped, so an & or < in an address or name cannot break the
    // anchor markup.
    LinkLabel(const QString& target, const QString& text, QWidget* parent)
        : QLabel(u"<a href=\"%1\">%2</a>"_s.arg(target.toHtmlEscaped(), text.toHtmlEscaped()), parent)
        , m_target(target)
    {
        setTextFormat(Qt::RichText);
        // Only mouse interaction is left to QLabel; keyboard following is handled in
        // keyPressEvent.
        setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        setOpenExternalLinks(true);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(target);
    }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Returning without the base call leaves the event accepted, so the key does not travel on
        // to the dialog, and Enter does not also press the default OK button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            QDesktopServices::openUrl(QUrl(m_target));
            return;
        }
        QLabel::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // The focus frame is drawn over the label's own painting, and only while it has focus, so
        // a keyboard user can see where Tab landed.
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

private:
    QString m_target;
};

QLabel* makeLink(const QString& name, const QString& target, const QString& text, const QString& does, QWidget* parent)
{
    auto* label = new LinkLabel(target, text, parent);
    label->setObjectName(name);
    // A screen reader gets the link text as the name and what following the link does as the
    // description.
    label->setAccessibleName(text);
    label->setAccessibleDescription(does);
    return label;
}

} // namespace

// m_form and m_programs are declared before m_logic, so both exist when frmAbout is given
// references to them here.
frmAboutWindow::frmAboutWindow(cacheapi& api, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_guard(api)
    , m_form(std::make_unique<QtForm>(this))
    , m_programs(std::make_unique<QtSystemPrograms>())
    , m_logic(std::make_unique<frmAbout>(api, *m_form, *m_programs, title))
{
    registerAboutPictures();
    setObjectName(u"frmAbout"_s);
    setModal(false);
    buildWidgets(title); // loaded by showModeless, each time it is shown
}

frmAboutWindow::~frmAboutWindow() = default;

void frmAboutWindow::buildWidgets(const QString& title)
{
    auto* column = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(makePicture(u"Image1"_s, u":/about/Image1.png"_s, tr("Foto"), this));

    auto* text = new QGridLayout;
    // Column 0 holds the captions and column 1 the values. Row 4 takes the spare height, so the
    // rows stay at the top, and column 1 takes the spare width.
    text->addWidget(makeLabel(u"Producktname"_s, tr("Produktname"), this), 0, 0);
    QLabel* lblTitle = makeLabel(u"lblTitle"_s, title, this);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // The title is bold at one and a half times the default size, for example 9 pt becomes 13.5
    // pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);
    text->addWidget(lblTitle, 0, 1);
    text->addWidget(makeLabel(u"lblVersion"_s, QString(), this), 1, 1);
    text->addWidget(makeLabel(u"lblRechte"_s, tr("Rechte"), this), 2, 0);
    text->addWidget(makeLabel(u"lblCopyright"_s, tr("© 2026 Listora-Team. Alle Rechte vorbehalten."), this), 2, 1);
    text->addWidget(makePicture(u"Image2"_s, u":/about/Image2.png"_s, tr("Logo"), this), 3, 1, Qt::AlignLeft);
    text->setRowStretch(4, 1);
    text->setColumnStretch(1, 1);
    top->addLayout(text, 1);
    column->addLayout(top);

    // The separator: a sunken line draws grey over white.
    auto* line = new QFrame(this);
    line->setObjectName(u"Line1"_s);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    auto* bottom = new QHBoxLayout;
    auto* links = new QVBoxLayout;
    // The mailto: prefix makes following the link open the desktop's mail program, addressed to
    // ContactMail and labelled with ContactName.
    links->addWidget(makeLink(u"ctHyperLink1"_s, u"mailto:"_s + QString::fromUtf16(ContactMail),
                              QString::fromUtf16(ContactName), tr("Schreibt eine E-Mail an die Hersteller"), this));
    links->addWidget(makeLink(u"ctHyperLink2"_s, QString::fromUtf16(WebAddress), QString::fromUtf16(WebAddress),
                              tr("Öffnet die Webseite der Hersteller im Browser"), this));
    bottom->addLayout(links, 1);

    auto* buttons = new QVBoxLayout;
    auto* cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(u"cmdOK"_s);
    // OK is the default button, and cmdSysInfo has autoDefault turned off, so Enter presses OK
    // even while cmdSysInfo has the focus.
    cmdOK->setDefault(true);
    auto* cmdSysInfo = new QPushButton(tr("&Systeminfo..."), this);
    cmdSysInfo->setAccessibleDescription(tr("Startet das Programm mit den Informationen über dieses System"));
    cmdSysInfo->setObjectName(u"cmdSysInfo"_s);
    cmdSysInfo->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    bottom->addLayout(buttons);
    column->addLayout(bottom);

    // The lambdas capture only the frmAbout pointer. m_guard.wrap gets the procedure name under
    // which a failure in the handler is reported.
    frmAbout* logic = m_logic.get();
    connect(cmdOK, &QPushButton::clicked, this,
            m_guard.wrap(u"frmAbout.cmdOK_Click"_s, [logic] { logic->cmdOK_Click(); }));
    connect(cmdSysInfo, &QPushButton::clicked, this,
            m_guard.wrap(u"frmAbout.cmdSysInfo_Click"_s, [logic] { logic->cmdSysInfo_Click(); }));
    // The box opens with the focus on OK, so an immediate Enter closes it.
    cmdOK->setFocus();
}

void frmAboutWindow::showModeless()
{
    // Form_Load runs before show, so the caption is already set when the window appears.
    m_logic->Form_Load();
    show();
    // raise and activateWindow also bring a box that is already open back in front when it is
    // chosen again.
    raise();
    activateWindow();
}

} // namespace korvex
