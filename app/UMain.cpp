/*
 * The main window. Every public constructor funnels into one private constructor, which builds the
 * controls, takes the given picture store or makes its own, and then runs the creation handler;
 * that handler builds the collection, places the controls and shows the first picture. Back and
 * Next step through the pictures with wrap-around. Each show draws a fresh ticket, and the
 * loader's answers return through a queued call on the window's thread. Only the answer with the
 * awaited ticket reaches the view, followed by a read-ahead of both neighbours and a fit into the
 * panel.
 */
#include "app/UMain.h"

#include "app/Fitting.h"
#include "platform/window/Application.h"
#include "platform/formats/Picture.h"
#include "print/PrintOnDemand.h"
#include "store/PictureView.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCaption = "Frimble Colouring Pictures";

constexpr TColor kButtonFace = 8645575;     // RGB 199, 235, 131
constexpr TColor kButtonCaption = 4194432;  // RGB 128, 0, 64

void SetUpButton(TTransparentButton& button, const char* caption, int width, int height)
{
    button.SetCaption(caption);
    button.SetBounds(0, 0, width, height);
    button.SetColor(kButtonFace);
    button.SetFont(TFont{"Verdana", 16, true, kButtonCaption});
    button.SetFlat(false);
    button.SetTransparent(false);
}

}  // namespace

TForm1::TForm1() : TForm1(std::optional<std::string>(), nullptr) {}

TForm1::TForm1(const std::string& dataFolder) : TForm1(std::optional<std::string>(dataFolder), nullptr) {}

TForm1::TForm1(TPictureStore& store) : TForm1(std::optional<std::string>(), &store) {}

TForm1::TForm1(const std::string& dataFolder, TPictureStore& store)
    : TForm1(std::optional<std::string>(dataFolder), &store)
{}

// ownStore_ is declared before store_, so it is built first and store_ can point into it; when a
// store is passed in, ownStore_ stays null and the store is only borrowed.
TForm1::TForm1(std::optional<std::string> dataFolder, TPictureStore* store)
    : Image1(this),
      btnPrint(this),
      btnExit(this),
      btnBack(this),
      btnNext(this),
      pnImgParent(this),
      Image2(&pnImgParent),
      imgSplash(this),
      PrinterSetupDialog1(this),
      dataFolder_(std::move(dataFolder)),
      ownStore_(store == nullptr ? std::make_unique<TPictureStore>() : nullptr),
      store_(store == nullptr ? ownStore_.get() : store)
{
    SetOuterSize(640, 571);
    SetMinimumOuterSize(640, 480);
    SetCenteredOnScreen(true);
    SetWindowState(TWindowState::wsMaximized);
    SetScrollBarsVisible(false);
    SetColor(clBtnFace);
    SetFont(TFont{"MS Sans Serif", 11, false, clBlack});

    Image1.SetAlignClient(true);
    Image1.SetStretch(true);
    Image1.Picture().LoadFromResource(":/assets/background.jpg");
    Image1.SetDoubleSizeResource(":/assets/background@2x.jpg");

    SetUpButton(btnPrint, "Print this one!", 255, 40);
    SetUpButton(btnExit, "Exit", 129, 40);
    SetUpButton(btnBack, "<< Back", 120, 40);
    SetUpButton(btnNext, "Next >>", 120, 40);
    btnPrint.OnClick = [this](TObject* Sender) { btnPrintClick(Sender); };
    btnExit.OnClick = [this](TObject* Sender) { btnExitClick(Sender); };
    btnBack.OnClick = [this](TObject* Sender) { btnBackClick(Sender); };
    btnNext.OnClick = [this](TObject* Sender) { btnNextClick(Sender); };

    pnImgParent.SetColor(clWhite);
    pnImgParent.SetSingleBorder(true);
    pnImgParent.OnResize = [this](TObject* Sender) { pnImgParentResize(Sender); };

    Image2.SetBounds(0, 0, 469, 325);
    Image2.SetStretch(true);

    imgSplash.SetBounds(0, 0, 225, 193);
    imgSplash.SetTransparent(true);
    imgSplash.SetStretch(false);
    imgSplash.Picture().LoadFromResource(":/assets/logo.gif");
    imgSplash.SetDoubleSizeResource(":/assets/logo@2x.gif");

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnResize = [this](TObject* Sender) { FormResize(Sender); };
    // FormCreate runs here while showsOffThread_ is still false, so its first show is read on this
    // thread.
    DoCreate();
    // Installed only after creation: the loader calls this off the window's thread, and the post
    // hands the answer to the window's thread, where ShowAnswer checks the ticket.
    store_->Loader().SetShowAnswers(
        [this](TLoadAnswer answer) { showAnswers_.Post([this, answer = std::move(answer)] { ShowAnswer(answer); }); });
    showsOffThread_ = true;
}

// A shared store outlives the window: from here on its answers go nowhere, the one under way included.
TForm1::~TForm1() { store_->Loader().SetShowAnswers({}); }

void TForm1::FormCreate(TObject*)
{
    SetCaption(kCaption);
    Application().SetTitle(Caption());

    FPictures = dataFolder_ ? std::make_unique<TImageList>(*dataFolder_) : std::make_unique<TImageList>();

    const int CW = ClientWidth();
    const int CH = ClientHeight();
    btnExit.SetLeft(CW - btnExit.Width() - 20);
    btnExit.SetTop(CH - btnExit.Height() - 20);
    // With a client height of 540, Exit sits at 540 - 40 - 20 = 480, the row line at 380, and the
    // panel is 340 high from 20 down.
    const int R = btnExit.Top() - 100;  // the row line
    imgSplash.SetLeft(10);
    imgSplash.SetTop(CH - imgSplash.Height());
    btnPrint.SetLeft(CW / 2 - btnPrint.Width() / 2);
    btnPrint.SetTop(R);
    btnBack.SetLeft(btnPrint.Left());
    btnBack.SetTop(btnPrint.Top() + btnPrint.Height() + 5);
    btnNext.SetLeft(btnPrint.Left() + btnPrint.Width() - btnNext.Width());
    btnNext.SetTop(btnBack.Top());
    pnImgParent.SetWidth(CW - 40);
    pnImgParent.SetHeight(R - 40);
    pnImgParent.SetLeft(CW / 2 - pnImgParent.Width() / 2);
    pnImgParent.SetTop(20);

    ShowPicture(0);
}

void TForm1::FormResize(TObject*)
{
    const int CW = ClientWidth();
    const int CH = ClientHeight();
    btnExit.SetLeft(CW - btnExit.Width() - 20);
    btnExit.SetTop(CH - btnExit.Height() - 20);
    const int R = btnExit.Top() - 100;  // the row line
    btnPrint.SetLeft(CW / 2 - btnPrint.Width() / 2);
    btnPrint.SetTop(btnExit.Top());
    btnBack.SetLeft(CW / 2 - btnBack.Width() - 10);
    btnBack.SetTop(R);
    btnNext.SetLeft(CW / 2 + 10);
    btnNext.SetTop(R);
    imgSplash.SetLeft(0);
    imgSplash.SetTop(CH - imgSplash.Height());
    pnImgParent.SetWidth(CW - 40);
    pnImgParent.SetHeight(R - 30);
    pnImgParent.SetLeft(20);
    pnImgParent.SetTop(15);
}

void TForm1::btnPrintClick(TObject*)
{
    // The picture on show as the button is pressed: a show that lands while the dialog is open
    // changes the view, not what this print holds (the pixels are shared, not copied).
    TPicture shown;
    if (const TGraphic* graphic = Image2.Picture().Graphic())
        shown.Assign(*graphic);
    PrinterSetupDialog1.SetPictureName(Image2.AccessibleName());
    PrintPictureOnDemand(shown, PrinterSetupDialog1);
}

void TForm1::btnExitClick(TObject*) { Close(); }

void TForm1::btnBackClick(TObject*)
{
    // Wraps to the last picture; with an empty collection that index is -1, which ShowPicture
    // turns away, as it does the 0 that Next then asks for.
    if (FCurrent > 0)
        ShowPicture(FCurrent - 1);
    else
        ShowPicture(PictureCount() - 1);
}

void TForm1::btnNextClick(TObject*)
{
    if (FCurrent < PictureCount() - 1)
        ShowPicture(FCurrent + 1);
    else
        ShowPicture(0);
}

void TForm1::pnImgParentResize(TObject*)
{
    // What is on show fits the new size at once, also while the picture asked for is still read.
    if (PictureCount() > 0)
        FitCurrentPicture();
    // Asks for the current picture again under a new ticket, so an older pending answer is
    // dropped; while FPictures is unbuilt the count is 0 and nothing happens.
    ShowPicture(FCurrent);
}

void TForm1::ShowPicture(std::int32_t Index)
{
    if (Index < 0 || Index > PictureCount() - 1)
        return;
    FCurrent = Index;
    LoadCurrentPicture();
}

int TForm1::PictureCount() const
{
    return FPictures ? FPictures->Count() : 0;  // no collection when creation failed early
}

void TForm1::ReadNeighboursAhead()
{
    const int count = PictureCount();
    const std::string& shown = FPictures->Get(FCurrent);
    std::vector<std::string> neighbours;
    // Next and previous with wrap-around; adding count keeps the left operand non-negative, so 5
    // pictures with FCurrent 0 give 1 and 4. Only a show that ShowPicture let through leads here,
    // so count is positive.
    for (const int index : {(FCurrent + 1) % count, (FCurrent + count - 1) % count})
        if (FPictures->Get(index) != shown)
            neighbours.push_back(FPictures->Get(index));
    store_->Loader().ReadAhead(std::move(neighbours));
}

void TForm1::LoadCurrentPicture()
{
    const std::string& P = FPictures->Get(FCurrent);
    // The new ticket becomes the awaited one, so an answer still on its way for an earlier ticket
    // finds no match in ShowAnswer.
    awaitedShow_ = ++lastShowTicket_;
    // After creation, Show answers at once only for a picture the store keeps unchanged; otherwise
    // the answer arrives later through the queued call.
    if (!showsOffThread_)
        ShowAnswer(store_->Loader().ShowNow(P, *awaitedShow_));  // the first frame holds a picture
    else if (const std::optional<TLoadAnswer> kept = store_->Loader().Show(P, *awaitedShow_))
        ShowAnswer(*kept);  // kept and unchanged: on show within the click
}

void TForm1::ShowAnswer(const TLoadAnswer& answer)
{
    if (awaitedShow_ != answer.Ticket)
        return;  // clicked past, or shown kept since: nobody waits for it, its errors included
    // Cleared before anything can raise, so ShowPending turns false and WaitUntilShown ends even
    // when the read failed.
    awaitedShow_.reset();
    // Whatever the read did, raising included, the neighbours are read ahead once it is over.
    if (!answer.Error)
        ShowReadPicture(answer.P, answer.Picture, Image2);
    ReadNeighboursAhead();
    // Raised only after the read-ahead, and the fit is skipped, so a failed read leaves the view
    // holding and sized for the picture before.
    if (answer.Error)
        std::rethrow_exception(answer.Error);
    FitCurrentPicture();
}

void TForm1::WaitUntilShown()
{
    // Each round lets the loader's show work finish and then runs the window's events, the queued
    // answers among them; it repeats while a show is still awaited, for instance one started by an
    // event handled meanwhile.
    while (awaitedShow_) {
        store_->Loader().Shows().WaitUntilIdle();
        Application().ProcessMessages();
    }
}

void TForm1::FitCurrentPicture()
{
    const int PW = pnImgParent.Width();
    const int PH = pnImgParent.Height();
    // Fits the picture's natural size rather than the view's current one, so a picture shrunk for
    // a small panel grows back when the panel grows.
    const TFittedSize fitted = FitIntoPanel(Image2.Picture().Width(), Image2.Picture().Height(), PW, PH);
    Image2.SetWidth(fitted.Width);
    Image2.SetHeight(fitted.Height);
    // With a panel 600 wide and a fitted width of 500, the left edge is 300 - 250 = 50.
    Image2.SetLeft(PW / 2 - fitted.Width / 2);
    Image2.SetTop(PH / 2 - fitted.Height / 2);
}
