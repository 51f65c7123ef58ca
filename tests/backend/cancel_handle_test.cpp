// sane_cancel of a handle that is not the open scanner's (none, one closed before, one
// never opened) does nothing: it neither touches the closed scanner's freed records nor
// ends the job of the scanner open now, whose page then reads whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/scan_settings.h"

namespace {

constexpr char kProfile[] = "device serial=PVXNOTOPEN bus=1 address=5\n"
                            "sheets count=8 sides=simplex front=gradient\n";

class CancelOfAHandleNotOpen : public EmulatedBackend {
protected:
    void Open()
    {
        ASSERT_EQ(OpenFirst(kProfile), SANE_STATUS_GOOD);
        SetScanSettings(handle_, "Gray", "ADF Front", 200, 50, 40);
    }
};

TEST_F(CancelOfAHandleNotOpen, DoesNothing)
{
    // A scanner closed with its job running: its records are freed.
    Open();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<SANE_Byte> reference;
    ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
    ASSERT_EQ(ReadPage(&reference), SANE_STATUS_EOF);
    const SANE_Handle closed = handle_;
    sane_pelvox_adv_close(handle_);
    handle_ = nullptr;

    Open();
    ASSERT_FALSE(HasFatalFailure());
    int neverOpened = 0;
    const struct {
        const char* name;
        SANE_Handle handle;
    } kNotOpen[] = {{"no handle", nullptr}, {"a closed scanner's", closed}, {"one never opened", &neverOpened}};
    for (const auto& notOpen : kNotOpen) {
        SCOPED_TRACE(notOpen.name);
        if (notOpen.handle == handle_)
            continue;  // the allocator gave the closed scanner's records to the open one
        // Between pages and in the middle of one: the open scanner's job goes on.
        sane_pelvox_adv_cancel(notOpen.handle);
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        SANE_Byte first[64];
        SANE_Int length = 0;
        ASSERT_EQ(sane_pelvox_adv_read(handle_, first, sizeof first, &length), SANE_STATUS_GOOD);
        sane_pelvox_adv_cancel(notOpen.handle);
        std::vector<SANE_Byte> page(first, first + length);
        EXPECT_EQ(ReadPage(&page), SANE_STATUS_EOF);
        EXPECT_TRUE(page == reference) << "a page of " << page.size() << " bytes";
    }
}

}  // namespace
