/*
 * Fills a two-column tree with one row per summary property and finds rows again by their exact
 * name. setSummary clears and rebuilds every row from a StreamSummary. value matches column 0 and
 * returns column 1 of the first hit. Rows that need a sequence parameter set, a frame rate or
 * mastering display data are left out when the summary lacks them, so value returns an empty
 * string for those names.
 */
#include "streamview/SummaryView.h"

#include "common/SEIMessages.h"
#include "streaminfo/StreamSummary.h"

SummaryView::SummaryView(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({ tr("Property"), tr("Value") });
    setRootIsDecorated(false);
}

// findItems matches the displayed text in column 0, so the name passed here must equal the tr()
// string setSummary used, translation included.
QString SummaryView::value(const QString& name) const
{
    const QList<QTreeWidgetItem*> items = findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? QString() : items.first()->text(1);
}

void SummaryView::setSummary(const StreamSummary& s)
{
    clear();
    auto add = [this](const QString& name, const QString& value) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, name);
        item->setText(1, value);
    };
    // Indexed by chromaFormatIdc & 3, so any value stays inside the array; 1 gives 4:2:0.
    static const char* const kChroma[] = { "4:0:0", "4:2:0", "4:2:2", "4:4:4" };
    if (s.hasSps) {
        add(tr("Profile"), QString::fromStdString(s.profile));
        add(tr("Tier"), s.highTier ? tr("High") : tr("Main"));
        // The 'g' format with three significant digits drops trailing zeros, so 5.1 shows as 5.1
        // and 4.0 as 4.
        add(tr("Level"), QString::number(s.level, 'g', 3));
        add(tr("Coded size"), QStringLiteral("%1x%2").arg(s.width).arg(s.height));
        add(tr("Conformance window"),
            s.conformanceWindow ? tr("left %1, right %2, top %3, bottom %4 -> %5x%6")
                                      .arg(s.cropLeft)
                                      .arg(s.cropRight)
                                      .arg(s.cropTop)
                                      .arg(s.cropBottom)
                                      .arg(s.displayWidth)
                                      .arg(s.displayHeight)
                                : tr("none"));
        add(tr("Chroma format"), QString::fromLatin1(kChroma[s.chromaFormatIdc & 3]));
        add(tr("Bit depth"), tr("luma %1, chroma %2").arg(s.bitDepthLuma).arg(s.bitDepthChroma));
    }
    // A frame rate of zero or below means none was given; the duration and bitrate rows further
    // down are skipped in that case too.
    add(tr("Frame rate"), s.frameRate > 0 ? QString::number(s.frameRate, 'g', 6) : tr("not given"));
    add(tr("Pictures"),
        tr("%1 (I %2, P %3, B %4; IRAP %5)")
            .arg(s.pictures)
            .arg(s.iPictures)
            .arg(s.pPictures)
            .arg(s.bPictures)
            .arg(s.irapPictures));
    add(tr("GOP length"),
        s.gopCount ? tr("min %1, mean %2, max %3").arg(s.gopMin).arg(s.gopMean, 0, 'f', 1).arg(s.gopMax)
                   : tr("one IRAP period or none"));
    add(tr("NAL units"), QString::number(s.nalUnits));
    add(tr("Bytes"), tr("%1 (VCL %2)").arg(s.fileBytes).arg(s.vclBytes));
    if (s.frameRate > 0) {
        add(tr("Duration"), tr("%1 s").arg(s.durationSeconds, 0, 'f', 3));
        // Bitrates are divided by 1000 so they show in kbit/s with one decimal.
        add(tr("Average bitrate"), tr("%1 kbit/s").arg(s.averageBitrate / 1000, 0, 'f', 1));
        add(tr("Peak 1 s bitrate"), tr("%1 kbit/s").arg(s.peakBitrate / 1000, 0, 'f', 1));
    }
    add(tr("HRD"),
        s.hrdPresent ? tr("%1%2%3 kbit/s, buffer %4 kbit, %5")
                           .arg(s.nalHrd ? tr("NAL ") : QString())
                           .arg(s.vclHrd ? tr("VCL ") : QString())
                           .arg(s.hrdBitrate / 1000)
                           .arg(s.hrdCpbSize / 1000)
                           .arg(s.hrdCbr ? QStringLiteral("CBR") : QStringLiteral("VBR"))
                     : tr("none"));
    QStringList sei;
    // SEI payload types are listed by name and number, in the order seiTypes holds them.
    for (uint32_t type : s.seiTypes)
        sei << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(seiPayloadTypeName(type))).arg(type);
    add(tr("SEI"), sei.isEmpty() ? tr("none") : sei.join(QStringLiteral(", ")));
    add(tr("Colour description"),
        s.colourDescription ? tr("primaries %1, transfer %2, matrix %3, %4 range")
                                  .arg(s.colourPrimaries)
                                  .arg(s.transferCharacteristics)
                                  .arg(s.matrixCoefficients)
                                  .arg(s.fullRange ? tr("full") : tr("limited"))
                            : tr("none"));
    if (s.masteringDisplay)
        add(tr("Mastering display"),
            tr("luminance %1 .. %2 cd/m2, white point %3, %4")
                .arg(s.minLuminance / 10000.0)
                .arg(s.maxLuminance / 10000.0)
                .arg(s.whitePoint[0])
                .arg(s.whitePoint[1]));
    add(tr("Content light level"),
        s.contentLightLevel
            ? tr("MaxCLL %1, MaxFALL %2 cd/m2").arg(s.maxContentLightLevel).arg(s.maxPicAverageLightLevel)
            : tr("none"));
    resizeColumnToContents(0);
}
