// A station's data broadcast for the tuner program's tests, as the simulated unit plays it:
// a program index on program 0 leading to a program of three Japanese pages (the second
// with a web address and a mail address) and to a live program.
#pragma once

#include <string>
#include <vector>

#include "pages.h"
#include "testkit/fm_sim.h"

namespace broadcast {

namespace fm = testkit::fm;

inline constexpr int kProgram = 5, kLive = 254;

// A menu body: rows "<n><text>", each digit marked so that it starts link text n.
inline fm::Bytes MenuBody(const std::vector<std::string>& items) {
  constexpr uint8_t APB = 0x08, LS1 = 0x0E, APS = 0x1C, SSZ = 0x88;
  fm::Bytes text;
  for (size_t i = 0; i < items.size(); ++i) {
    const uint8_t digit = static_cast<uint8_t>('1' + i);
    text.insert(text.end(),
                {SSZ, LS1, APS, static_cast<uint8_t>(0x41 + i), 0x41, digit, APB, digit});
    const fm::Bytes coded = pages::Coded(items[i]);
    text.insert(text.end(), coded.begin(), coded.end());
  }
  return fm::body_unit(text);
}

inline fm::Group GroupOf(int program, int page, const fm::Bytes& data) {
  fm::Group g;
  g.program = program;
  g.page = page;
  g.payload = fm::group_payload(data);
  return g;
}

inline fm::Group PageGroup(int program, int page, const std::string& title,
                           const std::string& body) {
  return GroupOf(
      program, page,
      pages::Join({fm::page_header(program, page, 0), fm::header_unit(pages::Coded(title)),
                   fm::body_unit(pages::Coded(body)), fm::link_unit({{1, page}})}));
}

// The whole broadcast once, in packets.
inline std::vector<fm::Packet> Packets() {
  std::vector<fm::Packet> all;
  auto add = [&](const fm::Group& g) {
    const auto p = fm::packets(g);
    all.insert(all.end(), p.begin(), p.end());
  };
  add(GroupOf(0, 0,
              pages::Join({fm::page_header(0, 0, 0), fm::header_unit(pages::Coded("FM")),
                           MenuBody({"TENKI", "NEWS"}),
                           fm::link_unit({{1, 1, kProgram}, {2, 1, kLive}})})));
  add(PageGroup(kProgram, 1, "きょうの天気", "東京は晴れ\n大阪はくもり"));
  add(PageGroup(kProgram, 2, "お知らせ", "http://fm.example.jp/\ndesk@fm.example.jp"));
  add(PageGroup(kProgram, 3, "あすの天気", "全国的に雨\n気温は低め"));
  add(PageGroup(kLive, 1, "速報", "ただいま放送中"));
  add(PageGroup(kLive, 2, "速報２", "交通情報です"));
  return all;
}

// Plays the broadcast at `mhz` each time the unit is tuned there.
inline void Write(float mhz) {
  fm::FeedScript script;
  script.packets(Packets());
  script.write(mhz);
}

}  // namespace broadcast
