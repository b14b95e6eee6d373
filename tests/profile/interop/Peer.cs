// The save file's peer on the .NET side: the game's two [Serializable] classes as the original
// code library declares them (no namespace, compiled into an assembly named Assembly-CSharp),
// serialized and deserialized by the runtime's own BinaryFormatter.
//   Assembly-CSharp.exe write DIR            writes DIR/<case>.zdx for every case
//   Assembly-CSharp.exe read FILE...         prints each file's profile in the shared text form
//   Assembly-CSharp.exe bench FILE COUNT     microseconds per serialize and per deserialize
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class SkinData {
  public bool[] unlocked = new bool[4] { true, false, false, false };
}

[Serializable]
public class PlayerData {
  public string version = "1.22";
  public string name = "Guest";
  public int coin = 1000;
  public int point;
  public int rank;
  public bool[] unlocked;
  public SkinData[] skinData;
  public float fuel = 50f;

  public PlayerData() {
    unlocked = new bool[20];
    unlocked[0] = true;
    skinData = new SkinData[20];
    for (int i = 0; i < 20; i++) skinData[i] = new SkinData();
  }
}

public static class Peer {
  // Keep in step with the cases of the C++ interop test.
  static SortedDictionary<string, PlayerData> Cases() {
    var cases = new SortedDictionary<string, PlayerData>(StringComparer.Ordinal);
    cases["default"] = new PlayerData();

    var unicode = new PlayerData();
    unicode.name = "Bripda \u00d1o\u00f1o \u8b66\u5bdf \U0001F693";
    unicode.coin = 123456;
    unicode.point = 77;
    unicode.rank = 3;
    unicode.unlocked[2] = true;
    unicode.skinData[1].unlocked[3] = true;
    unicode.fuel = 12.5f;
    cases["unicode"] = unicode;

    var nulls = new PlayerData();
    nulls.name = null;
    nulls.unlocked = null;
    nulls.skinData = new SkinData[262];
    nulls.skinData[0] = new SkinData();
    nulls.skinData[1] = new SkinData();
    nulls.skinData[1].unlocked = null;
    nulls.skinData[4] = new SkinData();
    nulls.skinData[261] = new SkinData();
    nulls.fuel = -1.5f;
    cases["nulls"] = nulls;

    var empty = new PlayerData();
    empty.version = "0";
    empty.name = "";
    empty.coin = -1;
    empty.rank = 99;
    empty.unlocked = new bool[0];
    empty.skinData = new SkinData[0];
    empty.fuel = 0f;
    cases["empty"] = empty;

    var longer = new PlayerData();
    longer.name = new string('n', 300);
    longer.unlocked = new bool[30];
    longer.unlocked[29] = true;
    longer.skinData[19].unlocked = new bool[6] { false, false, false, false, false, true };
    longer.point = 2147483647;
    cases["long"] = longer;

    // Both members hold the same string object, which the formatter writes once and then
    // references.
    var shared = new PlayerData();
    shared.name = shared.version;
    cases["shared"] = shared;
    return cases;
  }

  static string Hex(string s) {
    if (s == null) return "null";
    var sb = new StringBuilder();
    foreach (byte b in Encoding.UTF8.GetBytes(s)) sb.Append(b.ToString("x2"));
    return sb.ToString();
  }

  static string Flags(bool[] flags) {
    if (flags == null) return "null";
    var sb = new StringBuilder("[");
    foreach (bool f in flags) sb.Append(f ? '1' : '0');
    return sb.Append(']').ToString();
  }

  static string Describe(PlayerData p) {
    var sb = new StringBuilder();
    sb.Append("version:").Append(Hex(p.version)).Append('\n');
    sb.Append("name:").Append(Hex(p.name)).Append('\n');
    sb.Append("coin:").Append(p.coin).Append('\n');
    sb.Append("point:").Append(p.point).Append('\n');
    sb.Append("rank:").Append(p.rank).Append('\n');
    sb.Append("unlocked:").Append(Flags(p.unlocked)).Append('\n');
    if (p.skinData == null) {
      sb.Append("skinData:null\n");
    } else {
      sb.Append("skinData:").Append(p.skinData.Length).Append('\n');
      for (int i = 0; i < p.skinData.Length; i++)
        sb.Append("skin").Append(i).Append(':').Append(p.skinData[i] == null ? "none" : Flags(p.skinData[i].unlocked)).Append('\n');
    }
    sb.Append("fuel:").Append(BitConverter.ToInt32(BitConverter.GetBytes(p.fuel), 0).ToString("x8")).Append('\n');
    return sb.ToString();
  }

  public static int Main(string[] args) {
    var formatter = new BinaryFormatter();
    if (args.Length == 2 && args[0] == "write") {
      foreach (var c in Cases()) {
        using (var s = File.Create(Path.Combine(args[1], c.Key + ".zdx"))) formatter.Serialize(s, c.Value);
      }
      return 0;
    }
    if (args.Length >= 2 && args[0] == "read") {
      var output = new StringBuilder();
      for (int i = 1; i < args.Length; i++) {
        using (var s = File.OpenRead(args[i])) {
          var p = (PlayerData)formatter.Deserialize(s);
          output.Append(Describe(p)).Append("---\n");
        }
      }
      var stdout = Console.OpenStandardOutput();
      var bytes = Encoding.ASCII.GetBytes(output.ToString());
      stdout.Write(bytes, 0, bytes.Length);
      return 0;
    }
    if (args.Length == 3 && args[0] == "bench") {
      byte[] file = File.ReadAllBytes(args[1]);
      int count = int.Parse(args[2]);
      PlayerData p = (PlayerData)formatter.Deserialize(new MemoryStream(file));
      for (int i = 0; i < count / 10; i++) formatter.Serialize(new MemoryStream(), p);  // warm up
      var watch = Stopwatch.StartNew();
      for (int i = 0; i < count; i++) formatter.Serialize(new MemoryStream(1024), p);
      double serialize = watch.Elapsed.TotalMilliseconds * 1000.0 / count;
      for (int i = 0; i < count / 10; i++) formatter.Deserialize(new MemoryStream(file));
      watch = Stopwatch.StartNew();
      for (int i = 0; i < count; i++) formatter.Deserialize(new MemoryStream(file));
      double deserialize = watch.Elapsed.TotalMilliseconds * 1000.0 / count;
      Console.WriteLine("serialize_us " + serialize.ToString("F3", System.Globalization.CultureInfo.InvariantCulture));
      Console.WriteLine("deserialize_us " + deserialize.ToString("F3", System.Globalization.CultureInfo.InvariantCulture));
      return 0;
    }
    Console.Error.WriteLine("usage: write DIR | read FILE... | bench FILE COUNT");
    return 2;
  }
}
