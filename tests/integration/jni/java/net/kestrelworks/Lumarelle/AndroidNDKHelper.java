// The test's stand-in for the app's Java helper: records what the game sends
// and calls the game's native entry the way the Java part does.
package net.kestrelworks.Lumarelle;

import java.util.ArrayList;
import java.util.List;

public class AndroidNDKHelper {
  private static final List<String> received = new ArrayList<>();

  // A message the stand-in refuses with an exception, as a broken Java part would.
  public static final String REFUSED = "{\"calling_method_name\":\"refuse\"}";

  public static synchronized void RecieveCppMessage(String message) {
    if (REFUSED.equals(message)) {
      throw new IllegalStateException("refused by the test helper");
    }
    received.add(message);
  }

  // Everything received since the last call.
  public static synchronized String[] takeReceived() {
    String[] all = received.toArray(new String[0]);
    received.clear();
    return all;
  }

  public static native void CPPNativeCallHandler(String envelope);

  public static void sendToNative(String envelope) {
    CPPNativeCallHandler(envelope);
  }

  // A Java part flooding the game: `count` envelopes "0", "1", ... at once.
  public static void floodNative(int count) {
    for (int i = 0; i < count; i++) {
      CPPNativeCallHandler(Integer.toString(i));
    }
  }

  // Sends each envelope from a new Java thread, in order, and waits for it.
  public static void sendToNativeFromThread(String[] envelopes) throws InterruptedException {
    Thread sender = new Thread(() -> {
      for (String envelope : envelopes) {
        CPPNativeCallHandler(envelope);
      }
    }, "java-part-sender");
    sender.start();
    sender.join();
  }
}
