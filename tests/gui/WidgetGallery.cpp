// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetGallery.h"

#include "widgets/EnterEdit.h"
#include "widgets/HoverButton.h"
#include "widgets/Pictures.h"
#include "widgets/ResizableBar.h"
#include "widgets/TileBkDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
int IconEdge(int id) {
    if (id == 147)
        return 32;
    if ((id >= 154 && id <= 157) || id == 170)
        return 24;
    return 16;
}

QSize TileSize(int id) {
    switch (id) {
    case 145:
        return {96, 96};
    case 149:
        return {526, 116};
    default:
        return {300, 200};
    }
}

// A round coloured badge with a white mark: enough to tell colour from grey and to see where an
// icon sits.
QPixmap StandInIcon(int id, int edge) {
    QPixmap pixmap(edge, edge);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromHsv((id * 47) % 360, 200, 210);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, edge - 1, edge - 1));
    QPen mark(Qt::white, std::max(1.5, edge / 8.0), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(mark);
    if (id == 166) {
        painter.drawLine(QPointF(edge * 0.32, edge * 0.32), QPointF(edge * 0.68, edge * 0.68));
        painter.drawLine(QPointF(edge * 0.68, edge * 0.32), QPointF(edge * 0.32, edge * 0.68));
    } else {
        QPainterPath tick;
        tick.moveTo(edge * 0.28, edge * 0.52);
        tick.lineTo(edge * 0.45, edge * 0.68);
        tick.lineTo(edge * 0.72, edge * 0.34);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    return pixmap;
}

QPixmap StandInTile(int id) {
    const QSize size = TileSize(id);
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0xdd, 0xe8, 0xf2));
    gradient.setColorAt(1, QColor(0xc4, 0xd6, 0xe6));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QColor(0xb0, 0xc4, 0xd8));
    for (int x = 0; x < size.width(); x += 12)
        painter.drawLine(x, 0, x, size.height());
    painter.setPen(QColor(0x9a, 0xb2, 0xca));
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}

CHoverButton* MakeButton(QWidget* parent, const QString& text, int iconId, const QString& tip) {
    auto* button = new CHoverButton(text, parent);
    if (iconId != 0) {
        const QIcon icon = WidgetGallery::SampleIcon(iconId);
        button->SetHoverIcons(icon, CHoverButton::GreyCopy(icon));
    }
    button->UseParentBackground();
    button->SetTipText(tip);
    return button;
}
} // namespace

QIcon WidgetGallery::SampleIcon(int id) {
    const QIcon icon = Pictures::Icon(id);
    if (!icon.isNull())
        return icon;
    return QIcon(StandInIcon(id, IconEdge(id)));
}

QPixmap WidgetGallery::SampleTile(int id) {
    const QPixmap tile = Pictures::Bitmap(id, 1.0);
    return tile.isNull() ? StandInTile(id) : tile;
}

WidgetGallery::WidgetGallery() {
    // The frame and its query bar.
    m_frame = new QMainWindow;
    m_frame->setWindowTitle(QStringLiteral("Pelorin"));
    auto* panes = new QTextEdit;
    panes->setReadOnly(true);
    panes->setPlainText(QStringLiteral("1 信箱一 12:00 样例信息"));
    m_frame->setCentralWidget(panes);

    m_queryBar = new CTileBkDialog;
    m_queryBar->setObjectName(QStringLiteral("queryBar"));
    m_queryBar->SetupBackground(SampleTile(149));
    auto* row = new QHBoxLayout;
    auto* mailbox = new QComboBox;
    mailbox->addItems({QStringLiteral("所有"), QStringLiteral("1"), QStringLiteral("2")});
    auto* chars = new QComboBox;
    chars->setEditable(true);
    auto* day = new CEnterEdit;
    day->setFixedWidth(32);
    row->addWidget(new QLabel(QStringLiteral("信箱：")));
    row->addWidget(mailbox);
    row->addWidget(new QLabel(QStringLiteral("字符：")));
    row->addWidget(chars, 1);
    row->addWidget(day);
    row->addWidget(new QLabel(QStringLiteral("日")));
    auto* query = MakeButton(m_queryBar, QStringLiteral("开始查询"), 151, QStringLiteral("开始查询"));
    query->setDefault(true);
    row->addWidget(query);
    row->addWidget(MakeButton(m_queryBar, QStringLiteral("隐藏"), 158, QStringLiteral("隐藏电话号码")));
    row->addWidget(MakeButton(m_queryBar, QStringLiteral("设置字体"), 152, QStringLiteral("设置显示字体")));
    auto* results = new QTextEdit;
    results->setReadOnly(true);
    auto* barLayout = new QVBoxLayout(m_queryBar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->addLayout(row);
    barLayout->addWidget(results, 1);
    m_queryBar->resize(700, 116);

    m_bar = new CResizableBar(QStringLiteral("查询"), m_queryBar, m_frame);
    m_frame->addDockWidget(Qt::BottomDockWidgetArea, m_bar);
    m_frame->resize(900, 520);

    // The caption-less dialog with every state.
    m_dialog = new CTileBkDialog;
    m_dialog->setObjectName(QStringLiteral("gallery"));
    m_dialog->SetupBackground(SampleTile(148));
    CHoverButton* corner = m_dialog->SetCaptionless(QStringLiteral("Pelorin软件3.1－[控件样例]"), true);
    if (corner->HoverIcon().isNull())
        corner->SetHoverIcons(SampleIcon(166), CHoverButton::GreyCopy(SampleIcon(166)));
    m_buttons.insert(QStringLiteral("corner"), corner);

    auto* grid = new QGridLayout;
    const QStringList states = {QStringLiteral("normal"),   QStringLiteral("hover"),   QStringLiteral("pressed"),
                                QStringLiteral("disabled"), QStringLiteral("default"), QStringLiteral("raised")};
    const QStringList names = {QStringLiteral("常态"), QStringLiteral("悬停"), QStringLiteral("按下"),
                               QStringLiteral("禁用"), QStringLiteral("默认"), QStringLiteral("立体")};
    for (int i = 0; i < states.size(); ++i) {
        grid->addWidget(new QLabel(names[i]), 0, i, Qt::AlignCenter);
        auto* button = MakeButton(m_dialog, QStringLiteral("添加"), 155, QStringLiteral("增加新的联系人"));
        button->setObjectName(states[i]);
        grid->addWidget(button, 1, i);
        m_buttons.insert(states[i], button);
    }
    auto* textOnly = MakeButton(m_dialog, QStringLiteral("设置色彩"), 0, QStringLiteral("设置关注信息色彩"));
    textOnly->SetFlatLook(false);
    grid->addWidget(textOnly, 2, 0, 1, 2);
    m_buttons.insert(QStringLiteral("textOnly"), textOnly);
    auto* iconOnly = MakeButton(m_dialog, QString(), 173, QStringLiteral("确定查询"));
    iconOnly->setFixedSize(24, 22);
    grid->addWidget(iconOnly, 2, 2, Qt::AlignCenter);
    m_buttons.insert(QStringLiteral("iconOnly"), iconOnly);

    auto* group = new QGroupBox(QStringLiteral("端口信息"));
    auto* form = new QGridLayout(group);
    form->addWidget(new QLabel(QStringLiteral("端口：")), 0, 0, Qt::AlignRight);
    m_readOnlyEdit = new QLineEdit(QStringLiteral("COM1"));
    m_readOnlyEdit->setReadOnly(true);
    form->addWidget(m_readOnlyEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("速率：")), 1, 0, Qt::AlignRight);
    auto* disabledEdit = new QLineEdit(QStringLiteral("9600"));
    disabledEdit->setEnabled(false);
    form->addWidget(disabledEdit, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("姓名：")), 2, 0, Qt::AlignRight);
    m_enterEdit = new CEnterEdit;
    m_enterEdit->setText(QStringLiteral("张三"));
    form->addWidget(m_enterEdit, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("单位：")), 3, 0, Qt::AlignRight);
    form->addWidget(new QLineEdit(QStringLiteral("可写")), 3, 1);

    auto* ok = MakeButton(m_dialog, QStringLiteral("确定"), 147, QStringLiteral("确认修改"));
    ok->setDefault(true);
    auto* cancel = MakeButton(m_dialog, QStringLiteral("取消"), 154, CTileBkDialog::ReturnToMainTip());
    m_buttons.insert(QStringLiteral("ok"), ok);
    m_buttons.insert(QStringLiteral("cancel"), cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(m_dialog);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addLayout(buttons);
    m_dialog->resize(560, 360);
}

WidgetGallery::~WidgetGallery() {
    delete m_dialog;
    delete m_frame;
}

void WidgetGallery::ApplyStates() {
    m_buttons.value(QStringLiteral("pressed"))->setDown(true);
    m_buttons.value(QStringLiteral("disabled"))->setEnabled(false);
    m_buttons.value(QStringLiteral("default"))->SetFlatLook(false);
    m_buttons.value(QStringLiteral("default"))->setDefault(true);
    m_buttons.value(QStringLiteral("raised"))->SetFlatLook(false);
}
