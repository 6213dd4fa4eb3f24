// The real window on the offscreen platform: its menu bar, its keys and its frames.
#include "canvas_surface.h"
#include "dialogs.h"
#include "form1.h"
#include "native.h"
#include "probe_form.h"
#include "rtl.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <tuple>

namespace torvimo {
namespace {

using test::CountColor;

class FormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->Create(TForm1::Description);
        RandSeed(7);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->native().window.get()));
    }

    // Keyboard shortcuts of the menu bar need the active window; a compositor with no seat
    // never makes one active.
    bool activate()
    {
        QApplication::setActiveWindow(&window());
        return QTest::qWaitForWindowActive(&window(), 2000);
    }

    QWidget &window() { return *form->native().window; }
    QMenuBar &bar() { return *form->native().menuBar; }
    const GameState &state() { return form->game().state(); }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window(), k, modifiers);
    }
    void click(TMenuItem *item)
    {
        QTest::mouseClick(&bar(), Qt::LeftButton, {},
                          bar().actionGeometry(&item->native().action).center());
    }
    bool playing() { return !form->New1->Enabled() && form->Timer1->Enabled(); }

    std::unique_ptr<TForm1> form;
};

TEST_F(FormTest, MenuBarHoldsSevenEntriesInOrder)
{
    const std::vector<std::pair<TMenuItem *, std::string>> expected = {
        {form->New1, "&Start(F2)"}, {form->N1, "    Score:"},
        {form->N01, "0"},           {form->HiScore1, "    HiScore:"},
        {form->N02, "0"},           {form->K1, "   残り時間:"},
        {form->N03, "30"},
    };
    const QList<QAction *> actions = bar().actions();
    ASSERT_EQ(actions.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const auto &[item, caption] = expected[static_cast<std::size_t>(i)];
        SCOPED_TRACE(caption);
        EXPECT_EQ(actions[i], &item->native().action);
        EXPECT_EQ(item->Caption(), caption);
        EXPECT_TRUE(item->Enabled());
        EXPECT_EQ(actions[i]->menu(), nullptr);
        // Every entry fits the 400-pixel bar: none is pushed into an overflow menu.
        const QRect place = bar().actionGeometry(actions[i]);
        EXPECT_TRUE(place.isValid());
        EXPECT_LE(place.right(), bar().width());
    }
    EXPECT_FALSE(bar().isNativeMenuBar());
    EXPECT_EQ(form->New1->ShortCut(), 113);
}

TEST_F(FormTest, WindowIsFixedTitledAndHasAPlayfieldOfFourHundredByTwoHundredFifty)
{
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Torvimo"));
    EXPECT_EQ(window().minimumSize(), window().maximumSize());
    EXPECT_EQ(window().size(), QSize(400, 250 + bar().height()));
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->ClientHeight(), 250);
    EXPECT_TRUE(form->Image1->Visible());
    EXPECT_FALSE(form->Image2->Visible());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 30);
    EXPECT_EQ(form->Timer2->Interval(), 1000);
    // No bitmap before the first Start: the window's own background shows.
    EXPECT_FALSE(form->Image1->hasCanvas());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(FormTest, OnlyPlainF2StartsAGame)
{
    for (const Qt::KeyboardModifiers modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        key(Qt::Key_F2, modifier);
        EXPECT_FALSE(playing()) << modifier;
    }
    key(Qt::Key_F2);
    EXPECT_TRUE(playing());
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_EQ(form->N01->Caption(), std::string("0"));
    EXPECT_EQ(form->N03->Caption(), std::string("30"));
    EXPECT_EQ(CountColor(form->Image1->Canvas(), colors::clBlack), 400 * 250);
}

TEST_F(FormTest, StartByMouseAndByAccessKey)
{
    click(form->New1);
    EXPECT_TRUE(playing());

    auto second = std::make_unique<TForm1>();
    second->Create(TForm1::Description);
    form.swap(second);
    second.reset();
    form->Show();
    ASSERT_TRUE(activate());
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(playing());
}

TEST_F(FormTest, DisabledStartIgnoresClickShortcutAndAccessKey)
{
    ASSERT_TRUE(activate());
    key(Qt::Key_F2);
    form->Timer2Timer(form->Timer2);
    ASSERT_EQ(form->N03->Caption(), std::string("29"));

    // Each would reset the clock to 30 if it started a game.
    click(form->New1);
    key(Qt::Key_F2);
    key(Qt::Key_S, Qt::AltModifier);
    form->New1->Click();
    EXPECT_EQ(form->N03->Caption(), std::string("29"));
    EXPECT_EQ(state().TimeLeft, 29);
}

TEST_F(FormTest, LabelEntriesDoNothing)
{
    const std::vector<TMenuItem *> labels = {form->N1,  form->N01, form->HiScore1,
                                             form->N02, form->K1,  form->N03};
    for (TMenuItem *label : labels)
        click(label);
    EXPECT_FALSE(playing());
    EXPECT_FALSE(form->Image1->hasCanvas());

    key(Qt::Key_F2);
    form->Timer2Timer(form->Timer2);
    for (TMenuItem *label : labels)
        click(label);
    EXPECT_TRUE(playing());
    EXPECT_EQ(form->N03->Caption(), std::string("29"));
    EXPECT_EQ(form->N01->Caption(), std::string("0"));
}

TEST_F(FormTest, TicksDrawTheFrameOnTheVisibleImage)
{
    key(Qt::Key_F2);
    const int ticks = 5;
    for (int i = 0; i < ticks; ++i)
        form->Timer1Timer(form->Timer1);
    const TCanvas &shown = form->Image1->Canvas();
    const TCanvas &composed = form->Image2->Canvas();
    // The ball rests at (20, 12) on black; the frame is the hidden image copied whole.
    EXPECT_EQ(shown.pixel(28, 20), colors::clLime);
    EXPECT_EQ(CountColor(shown, colors::clLime), 208);
    EXPECT_EQ(shown.pixel(0, 0), colors::clBlack);
    EXPECT_EQ(CountColor(shown, colors::clRed), state().Score == 0 ? 208 : 0);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(shown.pixel(x, y), composed.pixel(x, y));

    // And the screen shows it, below the menu bar.
    QApplication::processEvents();
    const QImage screen = window().grab().toImage();
    EXPECT_EQ(screen.pixel(28, bar().height() + 20), colors::clLime);
    EXPECT_EQ(screen.pixel(390, bar().height() + 245), colors::clBlack);
}

// Each frame reaches the window within the tick that drew it, not one pass of the event
// loop later: before any event is processed, the window's backing store holds it.
TEST_F(FormTest, EachFrameReachesTheWindowWithinItsTick)
{
    key(Qt::Key_F2);
    QTest::keyPress(&window(), Qt::Key_Right);
    QTest::keyPress(&window(), Qt::Key_Down);
    QWidget &field = *form->native().client;
    const QPoint at = field.mapTo(&window(), QPoint(0, 0));
    // Long enough to reach full speed and wrap across both edges.
    for (int tick = 0; tick < 60; ++tick) {
        form->Timer1Timer(form->Timer1);
        const auto *stored = dynamic_cast<const QImage *>(window().backingStore()->paintDevice());
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->depth(), 32);
        const TCanvas &frame = form->Image1->Canvas();
        for (int y = 0; y < 250; ++y) {
            const uchar *row = stored->constScanLine(at.y() + y) + at.x() * 4;
            ASSERT_EQ(std::memcmp(row, frame.bits() + y * 400, 400 * 4), 0)
                << "tick " << tick << ", row " << y;
        }
    }
    QTest::keyRelease(&window(), Qt::Key_Down);
    QTest::keyRelease(&window(), Qt::Key_Right);
}

TEST_F(FormTest, TimersDriveTheGameInRealTime)
{
    key(Qt::Key_F2);
    key(Qt::Key_Right); // pressed and released: KeyH is set then cleared
    QTest::keyPress(&window(), Qt::Key_Down);
    QTest::qWait(400);
    QTest::keyRelease(&window(), Qt::Key_Down);
    EXPECT_GT(state().PlayerDY, 0);
    EXPECT_EQ(state().PlayerDX, 0);
    EXPECT_NE(state().PlayerY, 12);
    EXPECT_EQ(state().KeyV, 0);
}

// The build's data for a description of every kind of component, and the window built from
// it: each setting as written or as its default, each component in its member, each event
// bound to the method it names.
TEST(WindowDescription, BuildsTheWindowItDescribes)
{
    TProbeForm form;
    form.Create(TProbeForm::Description);
    EXPECT_TRUE(form.Clock->Enabled()) << "a timer runs unless told";
    form.Clock->setEnabled(false);

    EXPECT_EQ(form.heard, (std::vector<std::string>{"Loaded", "FormCreate from Probe"}));
    EXPECT_TRUE(form.loadedWithMembers);
    EXPECT_EQ(form.loadedWidth, 120) << "settings are applied before Loaded()";
    EXPECT_EQ(form.Name(), "Probe");
    EXPECT_EQ(form.Caption(), "A \"quoted\" \\ caption\twith a tab");
    EXPECT_EQ(form.ClientWidth(), 120);
    EXPECT_EQ(form.ClientHeight(), 80) << "a number's fraction is dropped";
    EXPECT_EQ(form.BorderStyle(), bsSizeable);
    EXPECT_EQ(form.BorderIcons(), biSystemMenu | biMinimize | biMaximize);
    EXPECT_EQ(form.Position(), poDesigned);
    EXPECT_EQ(form.Font().Name, "");
    EXPECT_EQ(form.Menu(), form.Bar);

    EXPECT_EQ(form.Back->Name(), "Back");
    EXPECT_EQ(form.Back->BoundsRect(), (TRect{5, 6, 12, 14})) << "not aligned to the client";
    EXPECT_TRUE(form.Back->Visible());
    EXPECT_EQ(form.Front->BoundsRect(), (TRect{0, 0, 120, 80}));
    EXPECT_FALSE(form.Front->Visible());
    EXPECT_EQ(form.Clock->Interval(), 1000);
    EXPECT_EQ(form.Spare->Items().size(), 1u);
    EXPECT_EQ(form.Unshown->Name(), "Unshown");
    ASSERT_EQ(form.Bar->Items().size(), 2u);
    EXPECT_EQ(form.Bar->Items()[0].get(), form.Go);
    EXPECT_EQ(form.Go->Caption(), "&Go");
    EXPECT_EQ(form.Go->ShortCut(), scCtrl | 'G');
    EXPECT_TRUE(form.Go->Enabled());
    EXPECT_FALSE(form.Off->Enabled());
    // Components are made in declaration order: the later image lies above the earlier.
    const QObjectList shown = form.native().client->children();
    EXPECT_LT(shown.indexOf(form.Back->native().view), shown.indexOf(form.Front->native().view));

    form.heard.clear();
    form.Clock->OnTimer(form.Clock);
    form.Go->Click();
    form.Off->Click();
    form.KeyDown('G', ssCtrl);
    form.KeyDown(keys::VK_LEFT, ssShift);
    form.KeyUp(keys::VK_LEFT, 0);
    EXPECT_EQ(form.heard, (std::vector<std::string>{"Tick from Clock", "Tick from Go",
                                                    "Tick from Go", "FormKeyDown 37 1"}));
}

// A form that notes its key-ups too, and the window's input in every form it takes.
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.Create(TProbeForm::Description);
        form.OnKeyUp = [this](TComponent *, std::uint16_t &key, TShiftState shift) {
            form.heard.push_back("FormKeyUp " + std::to_string(key) + " " + std::to_string(shift));
        };
    }

    // What the window heard from one input.
    std::vector<std::string> heard(const std::function<void()> &input)
    {
        form.heard.clear();
        input();
        return form.heard;
    }

    TProbeForm form;
};

TEST_F(InputTest, AMessageBoxHoldsEveryInputUntilItCloses)
{
    using Heard = std::vector<std::string>;
    const std::vector<std::tuple<const char *, std::function<void()>, Heard>> cases = {
        {"key down", [&] { form.KeyDown(keys::VK_LEFT, ssShift); }, {"FormKeyDown 37 1"}},
        {"key up", [&] { form.KeyUp(keys::VK_LEFT, ssShift); }, {"FormKeyUp 37 1"}},
        {"shortcut", [&] { form.KeyDown('G', ssCtrl); }, {"Tick from Go"}},
        {"menu click", [&] { form.Go->Click(); }, {"Tick from Go"}},
        {"held", [&] { form.Hold(keys::VK_DOWN, true); }, {"FormKeyDown 40 0"}},
        {"let go", [&] { form.Hold(keys::VK_DOWN, false); }, {"FormKeyUp 40 0"}},
        {"default command", [&] { form.Confirm(); }, {"Tick from Go"}},
    };
    for (const auto &[what, input, expected] : cases)
        EXPECT_EQ(heard(input), expected) << what << " before the box";

    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = MessageBoxOpen();
        // The default command is the last case: with a box open it is the box's OK.
        for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
            const auto &[what, input, expected] = cases[i];
            EXPECT_EQ(heard(input), Heard()) << what << " with the box open";
        }
        EXPECT_EQ(heard([&] { form.Confirm(); }), Heard()) << "confirm chose the box's OK";
    });
    EXPECT_EQ(MessageDlg("Shown", mtCustom, {mbOK}, 0), mrOk);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(MessageBoxOpen()) << "the box's OK closed it";

    for (const auto &[what, input, expected] : cases)
        EXPECT_EQ(heard(input), expected) << what << " once the box closed";
}

// A source without repeat presses its held keys again after Start, however Start is chosen;
// a keyboard's own repeat does that for its keys.
TEST_F(InputTest, HeldKeysArePressedAgainOnceTheDefaultCommandHasRun)
{
    EXPECT_EQ(form.DefaultCommand(), form.Go);
    form.Hold(keys::VK_RIGHT, true);
    form.Hold(keys::VK_UP, true);
    form.Hold(keys::VK_UP, false);
    form.KeyDown(keys::VK_LEFT, 0);
    const std::vector<std::string> started = {"Tick from Go", "FormKeyDown 39 0"};
    EXPECT_EQ(heard([&] { form.Confirm(); }), started) << "confirm";
    EXPECT_EQ(heard([&] { form.Go->Click(); }), started) << "menu";
    EXPECT_EQ(heard([&] { form.KeyDown('G', ssCtrl); }), started) << "shortcut";
    EXPECT_EQ(heard([&] { form.Off->Click(); }), std::vector<std::string>()) << "a disabled entry";
    form.Go->setEnabled(false);
    EXPECT_EQ(heard([&] { form.Confirm(); }), std::vector<std::string>()) << "a disabled command";

    // A key held while a box is open is held once the box has closed.
    form.Go->setEnabled(true);
    form.Hold(keys::VK_RIGHT, false);
    QTimer::singleShot(0, [&] {
        form.Hold(keys::VK_DOWN, true);
        ChooseMessageBoxOK();
    });
    MessageDlg("Shown", mtCustom, {mbOK}, 0);
    EXPECT_EQ(heard([&] { form.Confirm(); }),
              (std::vector<std::string>{"Tick from Go", "FormKeyDown 40 0"}));
}

// The name and value that screen readers get for each thing in the window's tree.
void Spoken(QAccessibleInterface *node, std::map<QString, QString> &heard)
{
    if (!node)
        return;
    heard[node->text(QAccessible::Name)] = node->text(QAccessible::Value);
    for (int i = 0; i < node->childCount(); ++i)
        Spoken(node->child(i), heard);
}

TEST_F(FormTest, ScreenReadersHearWhatTheWindowAndTheValuesAre)
{
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(&window());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(QAccessible::Name), QStringLiteral("Torvimo"));
    std::map<QString, QString> heard;
    Spoken(top, heard);
    EXPECT_TRUE(heard.contains(QStringLiteral("Playfield")));
    EXPECT_EQ(heard[QStringLiteral("Score")], QStringLiteral("0"));
    EXPECT_EQ(heard[QStringLiteral("HiScore")], QStringLiteral("0"));
    EXPECT_EQ(heard[QStringLiteral("残り時間")], QStringLiteral("30"));
    EXPECT_TRUE(heard.contains(QStringLiteral("Start(F2)"))) << "other entries by caption";

    key(Qt::Key_F2);
    form->Timer2Timer(form->Timer2);
    heard.clear();
    Spoken(top, heard);
    EXPECT_EQ(heard[QStringLiteral("残り時間")], QStringLiteral("29"));
}

// The tests make their windows themselves: the application has no main window, and Run would
// hang here in the event loop if it ran one.
TEST(Application, WithoutAMainWindowRunsNoEventLoop)
{
    ASSERT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->Run(), 1);
}

TEST(Placement, CentredFrameKeepsItsTopLeftOnTheWorkArea)
{
    const TRect area{0, 30, 1024, 768};
    EXPECT_EQ(CentredFrame(402, 289, area), (TRect{311, 254, 713, 543}));
    EXPECT_EQ(CentredFrame(1202, 825, area), (TRect{0, 30, 1202, 855})) << "larger both ways";
    EXPECT_EQ(CentredFrame(500, 900, area), (TRect{262, 30, 762, 930})) << "taller only";
}

TEST(ScaleFactor, OnlyFiniteNumbersInReasonAreTaken)
{
    for (const char *sane : {"1", "1.5", " 2 ", "0.25", "8", "3e0"})
        EXPECT_TRUE(SaneScaleFactor(sane)) << sane;
    EXPECT_EQ(SaneScaleFactor("1.5"), 1.5);
    for (const char *insane : {"", " ", "0", "-1", "nan", "inf", "-inf", "1000", "0.1", "8.01",
                               "two", "2x", "1,5", "0x2"})
        EXPECT_FALSE(SaneScaleFactor(insane)) << '"' << insane << '"';
}

// Key events as the X11 and Wayland platforms deliver a held key: a press, then
// release-and-press pairs marked as auto-repeat, then one real release.
void SendKey(QWidget &to, QEvent::Type type, Qt::Key key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&to, &event);
}

TEST_F(FormTest, HeldKeyStaysHeldThroughAutoRepeat)
{
    key(Qt::Key_F2);
    SendKey(window(), QEvent::KeyPress, Qt::Key_Left, false);
    for (int i = 0; i < 20; ++i) {
        SendKey(window(), QEvent::KeyRelease, Qt::Key_Left, true);
        form->Timer1Timer(form->Timer1);
        ASSERT_EQ(state().KeyH, 2) << "tick " << i;
        SendKey(window(), QEvent::KeyPress, Qt::Key_Left, true);
        form->Timer1Timer(form->Timer1);
        ASSERT_EQ(state().KeyH, 2) << "tick " << i;
    }
    EXPECT_EQ(state().PlayerDX, -20);
    SendKey(window(), QEvent::KeyRelease, Qt::Key_Left, false);
    EXPECT_EQ(state().KeyH, 0);
}

TEST_F(FormTest, ArrowsAndTabReachTheGameNotTheFocusChain)
{
    key(Qt::Key_F2);
    key(Qt::Key_Tab);
    QTest::keyPress(&window(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(state().KeyV, 1);
    QTest::keyRelease(&window(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(state().KeyV, 0);
    // Tab moved the focus nowhere: the window has no child that takes it.
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == nullptr || focus == &window());
}

struct ShownBox
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    bool okIsDefaultAndEscape = false;
    bool timersOff = false;
    bool mainIgnoresInput = false;
};

QMessageBox *OpenBox()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Closes the next modal box with its OK button once it shows, noting what it showed.
void CloseNextBox(ShownBox &seen, TForm1 &form)
{
    QTimer::singleShot(0, [&seen, &form] {
        QMessageBox *box = OpenBox();
        ASSERT_NE(box, nullptr);
        // Input to the main window goes nowhere while the box is open.
        QTest::keyPress(form.native().window.get(), Qt::Key_Down);
        QTest::keyClick(form.native().window.get(), Qt::Key_F2);
        QTest::mouseClick(
            form.native().menuBar, Qt::LeftButton, {},
            form.native().menuBar->actionGeometry(&form.New1->native().action).center());
        seen.mainIgnoresInput = form.game().state().KeyV == 0 && form.Timer1->Enabled() == false;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        seen.okIsDefaultAndEscape = ok && box->defaultButton() == ok && box->escapeButton() == ok;
        seen.timersOff = !form.Timer1->Enabled() && !form.Timer2->Enabled();
        ok->click();
    });
}

TEST_F(FormTest, ClockEndsTheGameWithTheResultBox)
{
    key(Qt::Key_F2);
    ShownBox seen;
    for (int second = 29; second >= 1; --second) {
        form->Timer2Timer(form->Timer2);
        ASSERT_EQ(form->N03->Caption(), std::to_string(second));
        ASSERT_TRUE(playing());
    }
    CloseNextBox(seen, *form);
    form->Timer2Timer(form->Timer2);

    EXPECT_EQ(seen.title, QStringLiteral("Torvimo"));
    // The box breaks the line at each carriage return: the text, an empty line, the score.
    EXPECT_EQ(seen.text, QStringLiteral("時間切れ～\n\nYour Score:0"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.okIsDefaultAndEscape);
    EXPECT_TRUE(seen.timersOff);
    EXPECT_TRUE(seen.mainIgnoresInput);

    EXPECT_FALSE(playing());
    EXPECT_TRUE(form->New1->Enabled());
    EXPECT_EQ(form->N03->Caption(), std::string("0"));
    EXPECT_EQ(form->N02->Caption(), std::string("0"));

    // Steering still reaches the game once the box is gone, and F2 starts the next game.
    QTest::keyPress(&window(), Qt::Key_Right);
    EXPECT_EQ(state().KeyH, 1);
    QTest::keyRelease(&window(), Qt::Key_Right);
    key(Qt::Key_F2);
    EXPECT_TRUE(playing());
    EXPECT_EQ(form->N03->Caption(), std::string("30"));
}

TEST_F(FormTest, WholeGameInSimulatedTime)
{
    key(Qt::Key_F2);
    QTest::keyPress(&window(), Qt::Key_Right);
    ShownBox seen;
    int frames = 0;
    for (int ms = 1; form->Timer1->Enabled() || form->Timer2->Enabled(); ++ms) {
        if (ms == 600)
            QTest::keyRelease(&window(), Qt::Key_Right);
        if (form->Timer1->Enabled() && ms % 30 == 0) {
            form->Timer1Timer(form->Timer1);
            ++frames;
        }
        if (form->Timer2->Enabled() && ms % 1000 == 0) {
            if (ms == 30000)
                CloseNextBox(seen, *form);
            form->Timer2Timer(form->Timer2);
        }
    }
    EXPECT_EQ(frames, 1000);
    EXPECT_EQ(seen.text,
              QStringLiteral("時間切れ～\n\nYour Score:") + QString::number(state().Score));
    EXPECT_EQ(form->N01->Caption(), std::to_string(state().Score));
    EXPECT_EQ(form->N02->Caption(), std::to_string(state().HiScore));
    EXPECT_EQ(state().PlayerDX, 20);
}

// The result box's Japanese is set in the window's face: a default face of its own would
// fall back to a second Japanese face, mapped only for the box.
TEST_F(FormTest, ResultBoxSpeaksInTheWindowsFace)
{
    ASSERT_TRUE(activate());
    key(Qt::Key_F2);
    form->game().state().TimeLeft = 1;
    QFont shown;
    QTimer::singleShot(0, [&] {
        QMessageBox *box = OpenBox();
        ASSERT_NE(box, nullptr);
        shown = box->font();
        QTest::keyClick(box, Qt::Key_Return);
    });
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(shown, window().font());
    EXPECT_EQ(QFontInfo(shown).family(), QFontInfo(window().font()).family());
}

TEST_F(FormTest, ResultBoxClosesWithEscapeAndReturn)
{
    for (const Qt::Key closer : {Qt::Key_Return, Qt::Key_Escape}) {
        key(Qt::Key_F2);
        form->game().state().TimeLeft = 1;
        bool closed = false;
        QTimer::singleShot(0, [&] {
            QMessageBox *box = OpenBox();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, closer);
            closed = true;
        });
        form->Timer2Timer(form->Timer2);
        EXPECT_TRUE(closed);
        EXPECT_EQ(OpenBox(), nullptr);
    }
}

// An exception a handler throws is reported in an error box, and the window takes input
// again once it has closed.
TEST_F(InputTest, AHandlersErrorIsReportedInAnErrorBox)
{
    form.Go->OnClick = [](TComponent *) { throw EOutOfResources("Not enough timers available."); };
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        QMessageBox *box = OpenBox();
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form.Go->Click();
    EXPECT_EQ(text, QStringLiteral("Not enough timers available."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_FALSE(MessageBoxOpen());
    EXPECT_EQ(heard([&] { form.KeyDown(keys::VK_UP, 0); }),
              std::vector<std::string>{"FormKeyDown 38 0"});
}

} // namespace
} // namespace torvimo
