// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreightTexts.h"

#include "base/Gbk.h"

#include <QStringList>

namespace {
const QStringList kCities = {
    u"北京"_qs, u"上海"_qs, u"天津"_qs,   u"重庆"_qs,     u"广州"_qs,     u"深圳"_qs, u"郑州"_qs,   u"武汉"_qs,
    u"长沙"_qs, u"南京"_qs, u"杭州"_qs,   u"合肥"_qs,     u"济南"_qs,     u"青岛"_qs, u"石家庄"_qs, u"太原"_qs,
    u"西安"_qs, u"兰州"_qs, u"成都"_qs,   u"昆明"_qs,     u"贵阳"_qs,     u"南宁"_qs, u"福州"_qs,   u"南昌"_qs,
    u"沈阳"_qs, u"长春"_qs, u"哈尔滨"_qs, u"呼和浩特"_qs, u"乌鲁木齐"_qs, u"银川"_qs, u"临沂"_qs,   u"义乌"_qs,
    u"保定"_qs, u"徐州"_qs, u"洛阳"_qs,   u"包头"_qs,     u"唐山"_qs,     u"廊坊"_qs, u"苏州"_qs,   u"东莞"_qs,
};
const QStringList kTrucks = {u"高栏车"_qs, u"平板车"_qs, u"厢式货车"_qs, u"冷藏车"_qs,
                             u"半挂车"_qs, u"低栏车"_qs, u"集装箱车"_qs, u"自卸车"_qs};
const QStringList kLengths = {u"4.2"_qs, u"6.8"_qs, u"7.6"_qs, u"9.6"_qs, u"13"_qs, u"17.5"_qs};
const QStringList kGoods = {u"钢材"_qs, u"化肥"_qs, u"水泥"_qs, u"蔬菜"_qs,     u"家具"_qs,
                            u"建材"_qs, u"粮食"_qs, u"煤炭"_qs, u"机械设备"_qs, u"日用百货"_qs,
                            u"饮料"_qs, u"纸箱"_qs, u"家电"_qs, u"水果"_qs,     u"塑料颗粒"_qs};
const QStringList kContacts = {u"王师傅"_qs, u"李经理"_qs, u"张先生"_qs, u"刘老板"_qs,
                               u"陈师傅"_qs, u"赵女士"_qs, u"孙经理"_qs, u"周师傅"_qs};
const QStringList kMailboxNames = {u"货运信息"_qs, u"本地配货"_qs, u"长途专线"_qs, u"冷链信息"_qs,
                                   u"零担快运"_qs, u"车源信息"_qs, u"综合信息"_qs};
const QStringList kBanners = {
    u"欢迎使用信息机货运信息服务，祝您一路平安！"_qs,
    u"本台每日发布全国货源车源信息，欢迎来电刊登"_qs,
    u"天气预报：明天北方大部地区晴，南方有小雨，请注意行车安全"_qs,
    u"春运期间高速公路车流量大，请合理安排行程"_qs,
};
const QStringList kAreaCodes = {u"010"_qs, u"021"_qs, u"0371"_qs, u"027"_qs, u"0539"_qs, u"0531"_qs, u"029"_qs};
} // namespace

FreightTexts::FreightTexts(quint32 seed) : m_random(seed) {}

QByteArray FreightTexts::PhoneNumber() {
    QString number;
    switch (m_random.bounded(3)) {
    case 0: { // mobile, 11 digits
        static const QStringList prefixes = {u"130"_qs, u"135"_qs, u"138"_qs, u"139"_qs,
                                             u"150"_qs, u"158"_qs, u"186"_qs, u"189"_qs};
        number = prefixes.at(m_random.bounded(int(prefixes.size())));
        while (number.size() < 11)
            number += QChar(u'0' + m_random.bounded(10));
        break;
    }
    case 1: { // area code and local number, 10 to 12 digits
        number = kAreaCodes.at(m_random.bounded(int(kAreaCodes.size()))) + u'-';
        number += QChar(u'2' + m_random.bounded(7));
        const int local = m_random.bounded(7, 9);
        for (int i = 1; i < local; ++i)
            number += QChar(u'0' + m_random.bounded(10));
        break;
    }
    default: { // local number only, 7 or 8 digits
        number = QChar(u'2' + m_random.bounded(7));
        const int local = m_random.bounded(7, 9);
        for (int i = 1; i < local; ++i)
            number += QChar(u'0' + m_random.bounded(10));
        break;
    }
    }
    return number.toLatin1();
}

QByteArray FreightTexts::Offer() {
    const auto pick = [this](const QStringList& list) { return list.at(m_random.bounded(int(list.size()))); };
    const QString from = pick(kCities);
    QString to = pick(kCities);
    while (to == from)
        to = pick(kCities);
    const QString truck = pick(kTrucks);
    const QString length = pick(kLengths);
    const QString goods = pick(kGoods);
    const QString tons = QString::number(m_random.bounded(2, 40));
    const QString contact = pick(kContacts);
    const QString phone = QString::fromLatin1(PhoneNumber());
    QString text;
    switch (m_random.bounded(4)) {
    case 0:
        text = u"%1发%2，%3%4吨，求%5米%6，电话%7"_qs.arg(from, to, goods, tons, length, truck, phone);
        break;
    case 1:
        text = u"%1米%2回%3，%4出发，求货%5吨左右，%6%7"_qs.arg(length, truck, to, from, tons, contact, phone);
        break;
    case 2:
        text = u"急！%1到%2%3%4吨，需%5一辆，运费面议，联系%6 %7"_qs.arg(from, to, goods, tons, truck, contact, phone);
        break;
    default:
        text = u"有车：%1—%2，%3%4米，载重%5吨，今日可装，%6"_qs.arg(from, to, truck, length, tons, phone);
        break;
    }
    return Gbk::FromUnicode(text);
}

QByteArray FreightTexts::Naming(int mailbox) const {
    return "######" + Gbk::FromUnicode(kMailboxNames.at((mailbox - 1) % kMailboxNames.size())) + "######";
}

QByteArray FreightTexts::Banner() {
    return "!!" + Gbk::FromUnicode(kBanners.at(m_random.bounded(int(kBanners.size()))));
}
