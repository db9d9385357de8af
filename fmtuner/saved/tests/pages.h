// Pages and programs of the data broadcast for the tests, made the way the tuner makes
// them: data groups in the broadcast's layouts, fed to a program.
#pragma once

#include <string>
#include <vector>

#include "fmtuner/DataGroup.h"
#include "fmtuner/Program.h"
#include "platform/text.h"
#include "testkit/fm_sim.h"

namespace pages {

namespace fm = testkit::fm;

inline fm::Bytes Join(std::initializer_list<fm::Bytes> parts) {
  fm::Bytes all;
  for (const fm::Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline DataGroup Block(int type, int program, int page, const fm::Bytes& data) {
  fm::Group g;
  g.type = type;
  g.program = program;
  g.page = page;
  g.payload = fm::group_payload(data);
  const fm::Bytes b = fm::data_group_block(g);
  return DataGroup(b.begin(), b.end());
}

// UTF-8 text in the broadcast's coding: ASCII as small characters of the alphanumeric set,
// everything else as normal-size kanji-set codes; "\n" starts a new row.
inline fm::Bytes Coded(const std::string& utf8) {
  constexpr uint8_t SSZ = 0x88, NSZ = 0x8A, LS0 = 0x0F, LS1 = 0x0E, APR = 0x0D, APD = 0x0A;
  fm::Bytes out;
  int set = -1;
  const std::string sjis = platform::text::utf8_to_cp932(utf8);
  for (size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    if (b == '\n') {
      out.insert(out.end(), {APR, APD});
      ++i;
    } else if (b < 0x80) {
      if (set != 1) out.insert(out.end(), {SSZ, LS1}), set = 1;
      out.push_back(b);
      ++i;
    } else {
      if (set != 0) out.insert(out.end(), {NSZ, LS0}), set = 0;
      // Shift-JIS to JIS X 0208.
      int hi = b, lo = static_cast<uint8_t>(sjis[i + 1]);
      hi -= hi >= 0xE0 ? 0xB0 : 0x70;
      hi <<= 1;
      if (lo >= 0x9F) {
        lo -= 0x7E;
      } else {
        --hi;
        lo -= lo >= 0x80 ? 0x20 : 0x1F;
      }
      out.push_back(static_cast<uint8_t>(hi));
      out.push_back(static_cast<uint8_t>(lo));
      i += 2;
    }
  }
  return out;
}

// A complete page: its header, title, body rows and a link to itself.
inline DataGroup Page(int program, int page, const std::string& title, const std::string& body,
                      int version = 0) {
  return Block(1, program, page,
               Join({fm::page_header(program, page, version), fm::header_unit(Coded(title)),
                     fm::body_unit(Coded(body)), fm::link_unit({{1, page}})}));
}

// A program of pages (title, body), numbered from 1.
inline CProgram Program(int number, const std::vector<std::pair<std::string, std::string>>& texts,
                        bool live = false, int total = -1) {
  CProgram program;
  program.SetProgramNumber(number);
  if (total >= 0 || live)
    program.AddDataGroup(
        Block(1, number, 0,
              Join({fm::program_header(number, 0, total < 0 ? 0 : total, live, false),
                    fm::header_unit(Coded("P"))})));
  int n = 1;
  for (const auto& [title, body] : texts) program.AddDataGroup(Page(number, n++, title, body));
  return program;
}

// A page alone.
inline CPage MakePage(int number, const std::string& title, const std::string& body,
                      int version = 0) {
  CProgram program = Program(1, {});
  program.AddDataGroup(Page(1, number, title, body, version));
  const CPage* page = program.GetPageList().Find(number);
  return page ? *page : CPage();
}

inline std::string Utf8(const SjisString& s) { return platform::text::cp932_to_utf8(s); }
inline SjisString Sjis(const std::string& s) { return platform::text::utf8_to_cp932(s); }

}  // namespace pages
