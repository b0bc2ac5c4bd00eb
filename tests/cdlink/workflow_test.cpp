// The CD workflow across both programs: the assembler writes the main program and an
// overlay, the linker joins them with the boot area.
#include <unistd.h>

#include <sstream>

#include "driver.h"
#include "fixture.h"
#include "trackweld.h"

namespace cdlink_test {
namespace {

class Workflow : public ScratchDir {
 protected:
  // Assembles in the scratch directory, where the assembler looks for its files.
  std::string assemble(std::vector<std::string> args) {
    std::ostringstream out;
    fs::path saved = fs::current_path();
    fs::current_path(root);
    args.insert(args.begin(), "pcewright");
    int status = wright::run_assembler(args, out, [](const char*) -> const char* { return nullptr; });
    fs::current_path(saved);
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_EQ(out.str().find("error"), std::string::npos) << out.str();
    return out.str();
  }
};

TEST_F(Workflow, MainProgramAndOverlayMakeOneTrack) {
  Bytes ipl = make_ipl();
  std::ofstream(root / "main.asm") << "\t.org $4000\nmain:\tlda #1\n\tjmp main\n";
  // an overlay of four banks: 16 sectors, so it receives the part table in its sector 12
  std::ofstream(root / "part.asm") << "\t.org $4000\n\trts\n\t.bank 3\n\t.org $4010\n\t.db 5\n";  // sector 12 starts bank 3: keep clear of the table
  assemble({"-cd", "-raw", "main.asm"});
  assemble({"-cd", "-over", "part.asm"});
  ASSERT_EQ(fs::file_size(root / "main.iso"), 298 * SECTOR);  // no boot area, padded
  ASSERT_EQ(fs::file_size(root / "part.ovl"), 16 * SECTOR);

  std::ostringstream out;
  int status = cdlink::run_trackweld({"game.iso", "main.iso", "part.ovl"}, {std::nullopt, root.string(), {}}, out);
  ASSERT_EQ(status, 0) << out.str();
  Bytes image = read_file(root / "game.iso");
  ASSERT_EQ(image.size(), (2 + 298 + 16) * SECTOR);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 4096), expected_boot_area(ipl));
  // the program is loaded from sector 2 at $4000
  EXPECT_EQ(Bytes(image.begin() + 4096, image.begin() + 4101), (Bytes{0xA9, 0x01, 0x4C, 0x00, 0x40}));
  size_t overlay = 300 * SECTOR;
  EXPECT_EQ(image[overlay], 0x60);      // RTS
  EXPECT_EQ(image[overlay + 1], 2);     // its index in the part table
  Bytes table(image.begin() + overlay + 12 * SECTOR, image.begin() + overlay + 12 * SECTOR + 12);
  EXPECT_EQ(table, (Bytes{0, 0, 2, 0, 2, 0, 0x2A, 0x01, 0x2C, 0x01, 16, 0}));
  EXPECT_EQ(image[overlay + 3 * 8192 + 16], 5);
}

}  // namespace
}  // namespace cdlink_test
