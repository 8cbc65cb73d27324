// TForm1: the main window. It holds the background, the four buttons, the white picture panel with the
// picture view, and the logo; it builds the picture collection on creation, keeps its controls placed,
// and shows one picture of the collection at a time, stepping with Back and Next. Pictures come through
// a picture store (the program's own, made in main, or one of the window's own): each show finds the
// picture decoded when its file is unchanged, and the neighbours of the picture on show are read ahead.
// Once the window is created, a picture that has to be read and decoded is read by the store's loader
// off the window's thread: the window goes on answering, and a show that later clicks overtake is
// dropped unseen. One window at a time takes the answers of a store.
#pragma once

#include "platform/window/Form.h"
#include "platform/window/Image.h"
#include "platform/window/Panel.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "platform/window/QueuedCalls.h"
#include "platform/window/TransparentButton.h"
#include "store/ImageList.h"
#include "store/PictureStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TForm1 : public TForm {
public:
    // The collection comes from the data folder beside the executable.
    TForm1();
    // The collection comes from the given data folder (with its trailing separator).
    explicit TForm1(const std::string& dataFolder);
    // The same, with pictures from store, which must outlive the window.
    explicit TForm1(TPictureStore& store);
    TForm1(const std::string& dataFolder, TPictureStore& store);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    TImage Image1;  // background artwork, fills the client area
    TTransparentButton btnPrint;
    TTransparentButton btnExit;
    TTransparentButton btnBack;
    TTransparentButton btnNext;
    TPanel pnImgParent;  // the white panel the picture is fitted into
    TImage Image2;       // the picture view, sized and centred by LoadCurrentPicture
    TImage imgSplash;    // logo at the bottom left, drawn at its natural size
    TPrinterSetupDialog PrinterSetupDialog1;

    void FormCreate(TObject* Sender);
    void FormResize(TObject* Sender);
    void btnPrintClick(TObject* Sender);
    void btnExitClick(TObject* Sender);
    void btnBackClick(TObject* Sender);
    void btnNextClick(TObject* Sender);
    void pnImgParentResize(TObject* Sender);

    const TImageList& Pictures() const { return *FPictures; }
    std::int32_t Current() const { return FCurrent; }
    TPictureStore& Store() { return *store_; }
    // Whether a picture asked for is still being read: until it shows, the view holds the one before.
    bool ShowPending() const { return awaitedShow_.has_value(); }
    // Returns once the picture asked for last is on show (or its read has failed and raised), handling
    // the window's events meanwhile (tests and benchmarks).
    void WaitUntilShown();

private:
    TForm1(std::optional<std::string> dataFolder, TPictureStore* store);
    int PictureCount() const;
    void ReadNeighboursAhead();
    void ShowPicture(std::int32_t Index);
    void LoadCurrentPicture();
    void FitCurrentPicture();
    void ShowAnswer(const TLoadAnswer& answer);

    std::optional<std::string> dataFolder_;    // empty: the folder beside the executable
    std::unique_ptr<TPictureStore> ownStore_;  // when no store was given
    TPictureStore* store_;                     // never null
    std::unique_ptr<TImageList> FPictures;     // the collection, built by FormCreate
    std::int32_t FCurrent = 0;                 // index of the picture on show
    bool showsOffThread_ = false;              // from the end of creation on: its first frame holds a picture
    std::uint64_t lastShowTicket_ = 0;
    std::optional<std::uint64_t> awaitedShow_;  // the show whose picture is to come, while it is read
    TQueuedCalls showAnswers_;                  // the loader's answers, handed to the window's thread
};
