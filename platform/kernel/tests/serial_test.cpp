// Serial ports over a pty pair.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/kernel.h"
#include "testkit/pty.h"

namespace pk = platform::kernel;

namespace {

// Each test gets its own pty pair, with the slave end set as the device of COM1. The port under
// test opens the slave while the test plays the remote device through pty.
class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pk::set_serial_device_path("COM1", pty.slave_path())); }
  testkit::PtyPair pty;
};

// Every byte value, the ones a cooked terminal would change or act on included
// (CR, LF, XON, XOFF, ^C, ^Z, NUL, 0xFF).
std::string all_bytes() {
  std::string s = "\x81\x05\x07\x08\xFF";
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  // The length is given because the text contains a NUL, which would otherwise cut it short. The
  // whole string comes to 5 + 256 + 8 = 269 bytes.
  s += std::string("\r\n\x11\x13\x03\x1A\x00\xFF", 8);
  return s;
}

}  // namespace

TEST_F(SerialTest, FramesArriveByteExactBothWays) {
  pk::SerialPort port;
  ASSERT_EQ(port.open("com1"), ERROR_SUCCESS);
  port.set_modem_lines(true, true);  // a pty refuses: ignored
  ASSERT_TRUE(port.is_open());
  const std::string frame = all_bytes();
  ASSERT_TRUE(port.write(frame.data(), frame.size(), 500));
  EXPECT_EQ(pty.read(frame.size()), frame);

  ASSERT_TRUE(pty.write(frame));
  std::string got;
  // A wake only promises that some bytes are there. With a 64-byte buffer the 269 bytes take at
  // least five reads.
  while (got.size() < frame.size()) {
    ASSERT_EQ(port.wait_for_data(5000), pk::SerialPort::Wake::Data);
    char buf[64];
    long n = port.read(buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, frame);
  char b;
  EXPECT_EQ(port.read(&b, 1), 0);  // polling read: nothing waits
  EXPECT_TRUE(port.drain());
}

TEST_F(SerialTest, BytesWaitingAndPurge) {
  pk::SerialPort port;
  ASSERT_EQ(port.open("COM1"), ERROR_SUCCESS);
  ASSERT_TRUE(pty.write("\x01\x02\x03\x04\x05"));
  ASSERT_EQ(port.wait_for_data(5000), pk::SerialPort::Wake::Data);
  // The first wake may come before all five bytes have arrived, so the count is polled for a
  // limited time.
  for (int i = 0; i < 500 && port.bytes_waiting() < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(port.bytes_waiting(), 5u);
  EXPECT_TRUE(port.purge(true, true));
  EXPECT_EQ(port.bytes_waiting(), 0u);
  char b;
  EXPECT_EQ(port.read(&b, 1), 0);
}

TEST_F(SerialTest, CloseWakesABlockedReader) {
  pk::SerialPort port;
  ASSERT_EQ(port.open("COM1"), ERROR_SUCCESS);
  auto reader = std::async(std::launch::async, [&] { return port.wait_for_data(INFINITE); });
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  port.close();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reader.get(), pk::SerialPort::Wake::Closed);
  EXPECT_FALSE(port.is_open());
  char b;
  // -1 means the port is closed, unlike the 0 of an open port with nothing to read.
  EXPECT_EQ(port.read(&b, 1), -1);
  EXPECT_FALSE(port.write("x", 1, 100));
  EXPECT_EQ(port.wait_for_data(0), pk::SerialPort::Wake::Closed);
}

TEST_F(SerialTest, OpenIsExclusiveAndNeedsASetting) {
  pk::SerialPort a, b;
  ASSERT_EQ(a.open("COM1"), ERROR_SUCCESS);
  // Opening the same object twice is a misuse of that object; a second object on the same port is
  // told that access is denied.
  EXPECT_EQ(a.open("COM1"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(b.open("COM1"), ERROR_ACCESS_DENIED);
  a.close();
  EXPECT_EQ(b.open("COM1"), ERROR_SUCCESS);
  pk::SerialPort c;
  EXPECT_EQ(c.open("COM3"), ERROR_FILE_NOT_FOUND);  // no setting
  EXPECT_EQ(c.open("LPT1"), ERROR_FILE_NOT_FOUND);
  // The setting is accepted without a look at the device; the error comes only from open().
  ASSERT_TRUE(pk::set_serial_device_path("COM2", "/dev/no-such-device"));
  EXPECT_EQ(c.open("COM2"), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(pk::set_serial_device_path("COM4", "/dev/null"));
  EXPECT_EQ(c.open("COM4"), ERROR_INVALID_PARAMETER);  // not a terminal
  EXPECT_EQ(pk::serial_device_path("com1"), pty.slave_path());
}

TEST_F(SerialTest, WriteTimesOutWhenNothingDrains) {
  pk::SerialPort port;
  ASSERT_EQ(port.open("COM1"), ERROR_SUCCESS);
  std::string big(1 << 20, 'x');  // far more than the pty buffers; the master never reads
  size_t written = 0;
  EXPECT_FALSE(port.write(big.data(), big.size(), 50, &written));
  // A timed-out write may have sent part of the data, and the count tells the caller how much.
  EXPECT_LT(written, big.size());
}

TEST_F(SerialTest, DeviceGoingAwayEndsTheWait) {
  pk::SerialPort port;
  ASSERT_EQ(port.open("COM1"), ERROR_SUCCESS);
  auto reader = std::async(std::launch::async, [&] { return port.wait_for_data(INFINITE); });
  // Closing the master hangs up the slave. The outcome is the same whether the reader is already
  // waiting or only starts afterwards.
  pty.close_master();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reader.get(), pk::SerialPort::Wake::Closed);
}
